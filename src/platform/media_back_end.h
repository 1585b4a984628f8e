#pragma once
// Qt Multimedia picks its back end once per process, at the first media
// object, and ends the process when the back end it picks does not load.
// Every media object is made only after these two calls.

namespace tolm {

// The FFmpeg back end decodes by itself, the GStreamer one needs the
// system's plugins for each format: FFmpeg where it is installed, unless
// QT_MEDIA_BACKEND names one.
void preferOwnMediaDecoders();

// Whether the back end Qt Multimedia will pick loads; false: no media object
// may be made in this process (players fail instead).
bool mediaBackEndLoads();

} // namespace tolm
