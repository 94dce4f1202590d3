// Which movie names the engine takes: one test shared by the video provider and the program entry.
#pragma once

namespace KVR {

// Streaming sources the engine refuses: the name contains ".mpd" or "http://". False for null.
bool isStreamingSource(const char* name);
// The name ends in ".mp4" or ".vexoprw", letters in any case. False for null.
bool hasMovieSuffix(const char* name);

} // namespace KVR
