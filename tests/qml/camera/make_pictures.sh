#!/bin/sh
# Makes the camera views' test pictures and the peer's references with Debian's ffmpeg:
#   make_pictures.sh OUTDIR
# scene.png      400x400 test picture: a grey ramp from black to white over colour waves
# scene_nb.png   the same lifted off pure black, for the grid
# exposure_*.png geq on planar RGB: brightest channel and BT.709 luma against the limits
# grid_*.png     drawgrid purple at half opacity, cells of 40, on 400 and 405 wide pictures
# fisheye.png    512x512 picture read as an equidistant fisheye; rectilinear.png its v360 view
# equirect.png   720x360 equirectangular picture for the stitched views
# pattern_green.png  a one-colour zebra pattern
set -eu
out=${1:?usage: make_pictures.sh OUTDIR}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

ff -f lavfi -i "color=black:size=400x400:rate=1" -frames:v 1 -vf "format=gbrp,geq=r='if(lt(Y,200),X*255/399,127.5+127.5*sin(X/17))':g='if(lt(Y,200),X*255/399,Y*255/399)':b='if(lt(Y,200),X*255/399,127.5+127.5*cos(Y/11))',format=rgb24" scene.png
ff -i scene.png -vf "lutrgb=r='max(val,1)':g='max(val,1)':b='max(val,1)'" -pix_fmt rgb24 scene_nb.png
ff -i scene_nb.png -vf "scale=405:400:flags=neighbor" -pix_fmt rgb24 scene_nb405.png

# Exposure aids: M is the brightest channel, L the luma, both 0..255. Red over 0.99, blue under
# 0.03, the one-colour pattern (0, 255, 0) in the open band 0.49..0.52; that order decides.
M='max(max(r(X,Y),g(X,Y)),b(X,Y))'
L='(0.2126*r(X,Y)+0.7152*g(X,Y)+0.0722*b(X,Y))'
mark() { # plane expression: $1 over, $2 under, $3 zebra, $4 the plane itself
  echo "if(gt($M,$5*255),$1,if(lt($L,$6*255),$2,if(gt($L,$7*255)*lt($L,$8*255),$3,$4)))"
}
exposure() { # name over under zmin zmax
  ff -i scene.png -vf "format=gbrp,geq=r='$(mark 255 0 0 'r(X,Y)' "$2" "$3" "$4" "$5")':g='$(mark 0 0 255 'g(X,Y)' "$2" "$3" "$4" "$5")':b='$(mark 0 255 0 'b(X,Y)' "$2" "$3" "$4" "$5")':interpolation=nearest,format=rgb24" "exposure_$1.png"
}
exposure over 0.99 -0.1 -0.1 -0.1
exposure under 1.1 0.03 -0.1 -0.1
exposure zebra 1.1 -0.1 0.49 0.52
exposure all 0.99 0.03 0.49 0.52
exposure wide 0.6 0.2 0.3 0.7

ff -i scene_nb.png -vf "format=rgb24,drawgrid=w=40:h=40:t=1:c=purple@0.5" grid_400.png
ff -i scene_nb405.png -vf "format=rgb24,drawgrid=w=40:h=40:t=1:c=purple@0.5" grid_405.png

# The rectilinear view of an equidistant fisheye of focal length 0.34 picture widths.
ff -f lavfi -i "testsrc2=size=512x512:rate=1" -frames:v 1 -pix_fmt rgb24 fisheye.png
fov_in=$(echo "180/(4*a(1)*0.34)" | bc -l)
fov_out=$(echo "2*a(0.5/0.34)*45/a(1)" | bc -l)
ff -i fisheye.png -vf "v360=input=fisheye:output=flat:ih_fov=$fov_in:iv_fov=$fov_in:h_fov=$fov_out:v_fov=$fov_out:w=512:h=512:interp=linear" -pix_fmt rgb24 rectilinear.png

ff -f lavfi -i "testsrc2=size=720x360:rate=1" -frames:v 1 -pix_fmt rgb24 equirect.png

# A zebra pattern of one colour, so the zebra's result does not depend on its phase.
ff -f lavfi -i "color=0x00ff00:size=6x6,format=rgb24" -frames:v 1 -pix_fmt rgb24 pattern_green.png
