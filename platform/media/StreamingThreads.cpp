/*
 * Walks every element of a bin, nested bins included, and the task behind each of their pads; the
 * answer is true only when at least one task exists and none is started.
 */
#include "platform/media/StreamingThreads.h"

#include <gst/gst.h>

namespace vidlark::media {

bool everyStreamingThreadStopped(GstElement* bin) {
  bool anyTask = false;
  bool anyRunning = false;
  GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue element = G_VALUE_INIT;
  for (bool more = true; more;) {
    switch (gst_iterator_next(elements, &element)) {
      case GST_ITERATOR_OK: {
        GstIterator* pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(&element)));
        GValue pad = G_VALUE_INIT;
        while (gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
          auto* padObject = GST_PAD(g_value_get_object(&pad));
          // The task is referenced under the pad's lock, so it stays alive after the unlock while
          // its state is read.
          GST_OBJECT_LOCK(padObject);
          GstTask* task = GST_PAD_TASK(padObject);
          if (task != nullptr) {
            gst_object_ref(task);
          }
          GST_OBJECT_UNLOCK(padObject);
          if (task != nullptr) {
            anyTask = true;
            // A paused or stopped task both count as not running.
            anyRunning = anyRunning || gst_task_get_state(task) == GST_TASK_STARTED;
            gst_object_unref(task);
          }
          g_value_reset(&pad);
        }
        g_value_unset(&pad);
        gst_iterator_free(pads);
        g_value_reset(&element);
        break;
      }
      // The walk starts over after the bin changed, so the tallies so far are dropped.
      case GST_ITERATOR_RESYNC:
        gst_iterator_resync(elements);
        anyTask = false;
        anyRunning = false;
        break;
      default:
        more = false;
        break;
    }
  }
  g_value_unset(&element);
  gst_iterator_free(elements);
  // No task at all gives false: nothing has started streaming yet.
  return anyTask && !anyRunning;
}

}  // namespace vidlark::media
