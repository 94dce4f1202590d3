#!/bin/sh
# Makes the test media with Debian's ffmpeg (libx264, libx265 and ffmpeg's own AAC encoder).
# Nothing it makes is committed.
#   make_test_media.sh OUTDIR            the files the tests read (a few seconds)
#   make_test_media.sh --bench OUTDIR    also the large files the benchmarks read
#   make_test_media.sh --sample OUTDIR   only the ten-second 2048x1024 movie tools/run.sh shows
# A stamp holding this script's checksum skips the work when nothing changed.
set -eu

bench=0
sample=0
if [ "${1:-}" = "--bench" ]; then
  bench=1
  shift
elif [ "${1:-}" = "--sample" ]; then
  sample=1
  shift
fi
out=${1:?usage: make_test_media.sh [--bench|--sample] OUTDIR}
sum=$(cksum <"$0" | cut -d' ' -f1)
mkdir -p "$out"
cd "$out"

stamp=".stamp-$sum"
bstamp=".stamp-bench-$sum"
if [ -f "$stamp" ] && { [ $bench -eq 0 ] || [ -f "$bstamp" ]; }; then
  echo "test media up to date in $out"
  exit 0
fi

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# flash_beep SIZE SECONDS X264-OPTIONS OUT [RATE [OPTIONS]]: one white frame and a 100 ms 1 kHz beep
# every 2 s from 1 s on, over a moving test pattern darkened to a quarter; the sound at RATE Hz
# (48000), OPTIONS for the output file.
flash_beep() {
  beep="0.5*sin(2*PI*1000*t)*lt(mod(t-1\\,2)\\,0.1)"
  ff -f lavfi -i "testsrc2=size=$1:rate=30:d=$2,lutyuv=y=val/4,drawbox=c=white:t=fill:enable='lt(mod(t-1,2),0.03)'" \
     -f lavfi -i "aevalsrc=$beep|$beep:s=${5:-48000}:d=$2" \
     -c:v libx264 $3 -pix_fmt yuv420p -c:a aac -b:a 128k ${6:-} "$4"
}

# Picture: a moving test pattern at 2:1, the shape of an equirectangular frame.
# Sound: two tones, so left and right can be told apart.
V="-f lavfi -i testsrc2=size=384x192:rate=30"
A="-f lavfi -i aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=48000"
H264="-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 15 -bf 2"
AAC="-c:a aac -b:a 128k"

make_sample() { ff -f lavfi -i testsrc2=size=2048x1024:rate=30 $A -t 10 $H264 $AAC sample_2048x1024.mp4; }
if [ $sample -eq 1 ]; then
  [ -f sample_2048x1024.mp4 ] || make_sample
  exit 0
fi

if [ ! -f "$stamp" ]; then
  rm -f .stamp-*
  ff $V $A -t 3 $H264 $AAC plain.mp4
  ff $V $A -t 3 $H264 $AAC -movflags +faststart faststart.mp4
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov frag_empty_moov.mp4
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov+default_base_moof frag_default_base_moof.mp4
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov+omit_tfhd_offset frag_omit_tfhd_offset.mp4
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov+global_sidx frag_global_sidx.mp4
  # Version-1 track runs with signed composition offsets (B-frames before their references).
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov+negative_cts_offsets frag_negative_cts.mp4
  # A movie fragment of its own for each track's run of samples.
  ff $V $A -t 3 $H264 $AAC -movflags frag_keyframe+empty_moov+separate_moof frag_separate_moof.mp4

  rm -rf dash && mkdir dash
  ff $V $A -t 4 $H264 $AAC -f dash -seg_duration 1 -use_template 1 -use_timeline 0 dash/manifest.mpd

  ff $V -t 1 -c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -tag:v hvc1 hevc.mp4
  ff $V -t 1 -c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -tag:v hev1 hev1.mp4

  # Movie boxes with other timing: an edit beginning inside a GOP and inside an AAC frame,
  # an audio track delayed by an empty edit, signed composition offsets ("ctts" version 1),
  # and 64-bit track and media headers.
  ff -ss 1.3 -i plain.mp4 -c copy edit_cut.mp4
  ff -i plain.mp4 -itsoffset 0.5 -i plain.mp4 -map 0:v -map 1:a -c copy -copyts edit_delayed.mp4
  ff $V $A -t 3 $H264 $AAC -movflags +negative_cts_offsets negative_cts.mp4
  ff -i plain.mp4 -c copy -f ismv plain.ismv
  # Two sound tracks of one movie, which ffmpeg puts in one alternate group.
  ff -i plain.mp4 -map 0:v -map 0:a -map 0:a -c copy two_audio.mp4

  # A HEIF still with a thumbnail, for the meta box and its items.
  ff -f lavfi -i testsrc2=size=256x128 -frames:v 1 still.png
  heif-enc -t 64 -o still.heic still.png >/dev/null

  # Multichannel AAC-LC: each channel its own tone so channel order can be checked.
  ff -f lavfi -i "sine=frequency=500:sample_rate=44100" -t 2 $AAC -ac 1 aac_mono_44100.m4a
  ff -f lavfi -i "aevalsrc=0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|0.3*sin(60*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t):s=48000:c=5.1" \
     -t 2 -c:a aac -b:a 256k aac_5_1.m4a
  ff -f lavfi -i "aevalsrc=0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|0.3*sin(60*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t)|0.3*sin(900*2*PI*t)|0.3*sin(1000*2*PI*t):s=48000:c=7.1" \
     -t 2 -c:a aac -b:a 320k aac_7_1.m4a
  ff $A -t 2 $AAC -f adts aac_stereo_48000.aac

  # Decoded-picture stand-ins: one raw NV12 frame per pattern and ffmpeg's own RGB of it.
  for pattern in testsrc2 smptehdbars; do
    ff -f lavfi -i $pattern=size=2048x1024 -frames:v 1 -pix_fmt nv12 -f rawvideo ${pattern}_2048x1024.nv12
    ff -f rawvideo -pix_fmt nv12 -video_size 2048x1024 -i ${pattern}_2048x1024.nv12 -pix_fmt rgb24 -f rawvideo \
       ${pattern}_2048x1024.rgb
  done

  # The viewer: one still 2048x1024 frame with a 440 Hz tone, and ten moving seconds of the same
  # size (also the movie tools/run.sh shows when given none).
  ff -stream_loop -1 -framerate 30 -f rawvideo -pix_fmt nv12 -video_size 2048x1024 -i testsrc2_2048x1024.nv12 \
     -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 3 $H264 $AAC -ac 2 still_2048x1024.mp4
  make_sample
  # The player screen: ten one-second solid colours (one pixel tells the second shown) with a tone.
  set -- red lime blue yellow cyan magenta white gray orange purple
  colours=""
  for c in "$@"; do colours="$colours -f lavfi -i color=c=$c:s=512x256:r=30:d=1"; done
  ff $colours -f lavfi -i "sine=frequency=440:sample_rate=48000" -filter_complex "concat=n=10:v=1:a=0[v]" \
     -map "[v]" -map 10:a -t 10 $H264 $AAC -ac 2 seconds_10.mp4

  # Projection inputs and ffmpeg's v360 views of them (luma only), for the scene renderers. An eye
  # is 1024x1024 at 90 degrees; names give the view as yaw_pitch_roll, m for minus.
  E="-f rawvideo -pix_fmt nv12 -video_size"
  FLAT="output=flat:w=1024:h=1024:h_fov=90:v_fov=90:interp=linear"
  view() { # input-file size v360-input-options yaw pitch roll output
    ff $E "$2" -i "$1" -vf "v360=$3:$FLAT:yaw=$4:pitch=$5:roll=$6" -pix_fmt gray -f rawvideo "$7"
  }
  ff -f lavfi -i testsrc2=size=1024x512 -frames:v 1 -pix_fmt nv12 -f rawvideo testsrc2_1024x512.nv12
  ff -f lavfi -i testsrc2=size=2048x1024 -f lavfi -i testsrc=size=2048x1024 -frames:v 1 \
     -filter_complex vstack -pix_fmt nv12 -f rawvideo tb_2048x2048.nv12
  ff $E 2048x1024 -i testsrc2_2048x1024.nv12 -vf v360=e:c3x2:out_forder=lfrudb:w=1536:h=1024:interp=linear \
     -pix_fmt nv12 -f rawvideo c3x2_1536x1024.nv12
  ff $E 2048x1024 -i testsrc2_2048x1024.nv12 -vf v360=e:c6x1:w=3072:h=512:interp=linear \
     -pix_fmt nv12 -f rawvideo c6x1_3072x512.nv12
  for lens in equisolid fisheye sg; do
    ff $E 2048x1024 -i testsrc2_2048x1024.nv12 -vf v360=e:$lens:h_fov=180:v_fov=180:w=1024:h=1024:interp=linear \
       -pix_fmt nv12 -f rawvideo ${lens}_1024x1024.nv12
  done
  for v in "0 0 0" "35 20 0" "-120 -25 15" "-60 10 0" "180 0 0"; do
    set -- $v
    view testsrc2_2048x1024.nv12 2048x1024 input=e "$1" "$2" "$3" "v360_e_$1_$2_$3.gray"
  done
  ff $E 2048x2048 -i tb_2048x2048.nv12 \
     -vf "v360=input=e:in_stereo=tb:out_stereo=sbs:$FLAT:yaw=20:pitch=10" -pix_fmt gray -f rawvideo v360_tb_20_10_0.gray
  view c3x2_1536x1024.nv12 1536x1024 input=c3x2:in_forder=lfrudb 0 0 0 v360_c3x2_0_0_0.gray
  view c3x2_1536x1024.nv12 1536x1024 input=c3x2:in_forder=lfrudb 60 -30 10 v360_c3x2_60_-30_10.gray
  view c6x1_3072x512.nv12 3072x512 input=c6x1 -45 30 0 v360_c6x1_-45_30_0.gray
  for lens in equisolid fisheye sg; do
    view ${lens}_1024x1024.nv12 1024x1024 input=$lens:ih_fov=180:iv_fov=180 10 10 0 v360_${lens}_10_10_0.gray
  done
  view equisolid_1024x1024.nv12 1024x1024 input=equisolid:ih_fov=180:iv_fov=180 0 0 0 v360_equisolid_0_0_0.gray
  view equisolid_1024x1024.nv12 1024x1024 input=equisolid:ih_fov=180:iv_fov=180 -10 10 0 v360_equisolid_-10_10_0.gray

  # Player engine: the same High-profile movie (B-frames) under names whose tags choose a default
  # layout, a square frame without a tag, two video tracks, no sound, the suite's own extension.
  for tag in TB LR M MC; do cp plain.mp4 "movie_$tag.mp4"; done
  ff -f lavfi -i testsrc2=size=2048x2048:rate=30 -t 0.3 $H264 square.mp4
  ff -i plain.mp4 -map 0:v -map 0:v -map 0:a -c copy movie_2LR.mp4
  ff -i plain.mp4 -map 0:v -c copy video_only.mp4
  cp plain.mp4 plain.vexoprw
  # Movies that play without the sound they carry: the suite's own format (brand "vxvs") with sound,
  # and 5.1 sound at 44.1 kHz, which no processor renders.
  ff -i plain.mp4 -c copy -brand vxvs -f mp4 suite_sound.vexoprw
  ff $V -f lavfi -i "aevalsrc=0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|0.3*sin(60*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t):s=44100:c=5.1" \
     -t 3 $H264 -c:a aac -b:a 256k surround_44100.mp4
  # HEVC first, then the H.264 video and its sound.
  ff -i hevc.mp4 -i plain.mp4 -map 0:v -map 1:v -map 1:a -c copy hevc_avc.mp4
  # Pixels twice as wide as high: the track header says 768x192 for 384x192 pictures.
  ff $V -t 1 $H264 -vf setsar=2 wide_sar.mp4
  # 4:2:2 sampling, which the decoder refuses.
  ff $V -t 1 -c:v libx264 -preset veryfast -pix_fmt yuv422p yuv422.mp4
  # Four alternate views of one picture, sync samples at other places in each (-g below 16 keeps
  # the parameter sets alike). ffmpeg writes alternate group 0 into every video track header; the
  # tracks become alternates of each other with group 1.
  i=0
  for source in testsrc2 testsrc smptebars rgbtestsrc; do
    g=$((9 + 2 * i))
    ff -f lavfi -i $source=size=384x192:rate=30 -t 3 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
       -g $g -bf 2 -x264-params scenecut=0 alt$i.mp4
    i=$((i + 1))
  done
  ff -i alt0.mp4 -i alt1.mp4 -i alt2.mp4 -i alt3.mp4 -map 0:v -map 1:v -map 2:v -map 3:v -c copy cube_MRC.mp4
  rm -f alt0.mp4 alt1.mp4 alt2.mp4 alt3.mp4
  python3 - cube_MRC.mp4 <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
def walk(at, end):
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header:
            return
        if kind in (b"moov", b"trak"):
            walk(at + header, at + size)
        elif kind == b"tkhd":
            body = at + header
            group = body + 4 + (32 if data[body] == 1 else 20) + 8 + 2
            data[group:group + 2] = struct.pack(">H", 1)
        at += size
walk(0, len(data))
open(path, "wb").write(data)
PY
  # Picture and sound in step: a white frame and the start of a 100 ms 1 kHz beep together at 1,
  # 3, 5, 7 and 9 s of a dark ten-second movie.
  flash_beep 384x192 10 "-preset veryfast -g 15 -bf 2" flash_beep.mp4
  # A movie cut between key frames, its first samples kept: P and B frames whose references are
  # gone, so the first picture is the key frame half a second in (a white one, its beep with it;
  # key frames every 30 frames, B-frames).
  flash_beep 384x192 6 "-preset veryfast -g 30 -bf 2" flash_beep_6s.mp4
  ff -i flash_beep_6s.mp4 -ss 0.5 -c copy -copyinkf cut_between_keys.mp4
  rm -f flash_beep_6s.mp4
  # Movies cut the usual way (-ss N -c copy) from one with a key frame every 250 frames: the samples
  # from the key frame before the cut on are kept and the edit starts at the cut, 90 and 210
  # pictures and about a second of sound later. Each cut begins on a flash and its beep. ffmpeg's
  # fragmented cut has no edit list: it keeps the samples before the cut and shows them.
  flash_beep 384x192 9 "-preset veryfast -g 250 -bf 2 -x264-params scenecut=0" flash_beep_9s.mp4
  ff -ss 3 -i flash_beep_9s.mp4 -c copy cut_3s.mp4
  ff -ss 7 -i flash_beep_9s.mp4 -c copy cut_7s.mp4
  ff -ss 3 -i flash_beep_9s.mp4 -c copy -movflags frag_keyframe+empty_moov cut_3s_frag.mp4
  rm -f flash_beep_9s.mp4
  # Picture and sound in step in everyday files: eight seconds (key frames every 30 frames,
  # B-frames), the same without an edit list, fragmented, cut 2 s in by an input seek with stream
  # copy (an edit list, sound frames before its start), and at 44.1 kHz without an edit list.
  flash_beep 384x192 8 "-preset veryfast -g 30 -bf 2" flash_beep_8s.mp4
  ff -i flash_beep_8s.mp4 -c copy -use_editlist 0 flash_beep_8s_no_edit_list.mp4
  ff -i flash_beep_8s.mp4 -c copy -movflags frag_keyframe+empty_moov flash_beep_8s_frag.mp4
  ff -ss 2 -i flash_beep_8s.mp4 -c copy flash_beep_8s_cut_2s.mp4
  flash_beep 384x192 8 "-preset veryfast -g 30 -bf 2" flash_beep_8s_44100_no_edit_list.mp4 44100 "-use_editlist 0"
  # The same eight seconds of picture with only its first four of sound (the beeps at 1 and 3 s).
  ff -i flash_beep_8s.mp4 -t 4 -i flash_beep_8s.mp4 -map 0:v -map 1:a -c copy flash_beep_8s_sound_4s.mp4
  # The same at 8 kHz, where a frame lasts 128 ms and the whole sound is handed to the renderer
  # before it plays, and at 22.05 kHz: stereo, played at its own rate.
  flash_beep 384x192 8 "-preset veryfast -g 30 -bf 2" flash_beep_8s_8000.mp4 8000
  flash_beep 384x192 8 "-preset veryfast -g 30 -bf 2" flash_beep_8s_22050.mp4 22050
  # Two video tracks, one eye each, the second beginning a second after the first.
  ff -i plain.mp4 -itsoffset 1 -i plain.mp4 -map 0:v -map 1:v -map 0:a -c copy later_2LR.mp4
  # Tracks the player does not play beside the ones it does: a second sound track in AC-3, Opus or
  # ALAC, and a subtitle track in a fragmented movie. MPEG-4 part 2 video alone plays nothing.
  for codec in ac3 opus alac; do
    encoder=$codec
    [ $codec = opus ] && encoder=libopus
    ff -i plain.mp4 -f lavfi -i sine=frequency=500:sample_rate=48000 -map 0 -map 1 -c:v copy -c:a:0 copy \
       -c:a:1 $encoder -t 3 sound_$codec.mp4
  done
  printf '1\n00:00:00,000 --> 00:00:01,500\nOne\n\n2\n00:00:01,500 --> 00:00:03,000\nTwo\n' >subtitle.srt
  ff -i plain.mp4 -i subtitle.srt -map 0 -map 1 -c copy -c:s mov_text -movflags frag_keyframe+empty_moov \
     frag_subtitle.mp4
  rm -f subtitle.srt
  ff $V $A -t 1 -c:v mpeg4 $AAC mpeg4_video.mp4
  # Six seconds of flashes and beeps (at 1, 3 and 5 s), short enough to seek back from their last
  # second: stereo at 48 kHz, and 5.1 at 44.1 kHz, which the renderer converts to 48 kHz.
  flash_beep 384x192 6 "-preset veryfast -g 15 -bf 2" flash_beep_short.mp4
  ff -i flash_beep_short.mp4 -c:v copy -af "pan=5.1|FL=c0|FR=c1|FC=c0|BL=c0|BR=c1" -ar 44100 \
     -c:a aac -b:a 256k flash_beep_short_44100.mp4
  # The same with a second sound track, a steady 500 Hz tone that is not to be heard.
  ff -i flash_beep_short.mp4 -f lavfi -i "sine=frequency=500:sample_rate=48000,volume=0.5" -map 0 -map 1:a \
     -c:v copy -c:a:0 copy -c:a:1 aac -b:a:1 128k -t 6 flash_beep_two_sounds.mp4
  # The tone first, in MP3 (which the player does not decode), then the beeps.
  ff -i flash_beep_short.mp4 -f lavfi -i "sine=frequency=500:sample_rate=48000,volume=0.5" -map 0:v -map 1:a \
     -map 0:a -c:v copy -c:a:0 libmp3lame -c:a:1 copy -t 6 flash_beep_mp3_first.mp4
  # Two seconds at 25, 29.97 and 60 frames a second, and a movie of one frame (40 ms, its sound as
  # long), for seeks into the last frame's span.
  for rate in 25 30000/1001 60; do
    ff -f lavfi -i testsrc2=size=384x192:rate=$rate $A -t 2 $H264 $AAC rate_$(echo $rate | tr / _).mp4
  done
  ff -f lavfi -i testsrc2=size=384x192:rate=25 $A -t 0.04 $H264 $AAC one_frame.mp4
  touch "$stamp"
fi

if [ $bench -eq 1 ] && [ ! -f "$bstamp" ]; then
  # Two hours of stereo sound for decoder and reader benchmarks.
  ff $A -t 7200 -c:a aac -b:a 128k long_audio_2h.m4a
  # The same sound in fragments of 2 s, for the reader benchmark.
  ff -i long_audio_2h.m4a -c copy -movflags empty_moov+default_base_moof -frag_duration 2000000 long_audio_2h_frag.m4a
  # A two-hour movie (about 215k video and 340k audio samples) for the movie box benchmark.
  ff -stream_loop -1 -i plain.mp4 -t 7200 -c copy long_movie_2h.mp4
  # The same movie in one-second fragments and in a fragment a sample (555k of them), for the
  # reader benchmark.
  ff -i long_movie_2h.mp4 -c copy -movflags empty_moov -frag_duration 1000000 long_movie_2h_frag_1s.mp4
  ff -i long_movie_2h.mp4 -c copy -movflags frag_every_frame+empty_moov long_movie_2h_frag_every.mp4
  # A minute and a half of 5.1 sound for the audio renderer benchmark.
  ff -f lavfi -i "aevalsrc=0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|0.3*sin(60*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t):s=48000:c=5.1" \
     -t 90 -c:a aac -b:a 384k surround_5_1_90s.m4a
  # About 100 MB of fragmented movie for box-parsing benchmarks.
  ff -f lavfi -i testsrc2=size=1280x640:rate=30 $A -t 120 -c:v libx264 -preset ultrafast -b:v 6M \
     -pix_fmt yuv420p -g 30 $AAC -movflags frag_keyframe+empty_moov+default_base_moof frag_100mb.mp4
  # Ten seconds of HD and of 4K equirectangular video for the video decoder benchmark.
  for size in 1920x1080 3840x1920; do
    ff -f lavfi -i testsrc2=size=$size:rate=30 -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 \
       -bf 2 decode_$size.mp4
  done
  # The playback benchmark's movie: a minute of 4K equirectangular frames with flashes and beeps.
  flash_beep 3840x1920 60 "-preset veryfast -g 30 -bf 2" flash_beep_3840x1920.mp4
  touch "$bstamp"
fi
echo "test media in $out"
