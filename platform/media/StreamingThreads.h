#pragma once

typedef struct _GstElement GstElement;

namespace vidlark::media {

// Whether the bin has streaming threads and every one of them has paused: each gave up (after an error or at the
// end of its data), so nothing more will arrive. A decoder sometimes swallows a demuxer's error while it is still
// setting the demuxer up, and then neither an error nor a preroll ever comes; this is how such a file is noticed.
// Callers look twice in a row, so that a thread handing over to the next is not taken for one that stopped.
bool everyStreamingThreadStopped(GstElement* bin);

}  // namespace vidlark::media
