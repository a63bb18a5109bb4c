// What an upload tells the window it runs in: the status text, the two progress bars, when to
// let the window paint, and how the upload ended. The main dialog implements it; the upload
// engine knows no window.
#pragma once

#include <string>

// The two bars: the kilobytes sent and the files sent.
enum class UploadBar { kBytes, kFiles };

class UploadView {
 public:
  // The status text (active code page), painted at once.
  virtual void ShowStatus(const std::string& text) = 0;
  // The status text, painted with the window's next round (KeepPainting).
  virtual void PutStatus(const std::string& text) = 0;
  // A bar's range 0..limit, with the bar emptied; and its position.
  virtual void SetBarRange(UploadBar bar, int limit) = 0;
  virtual void SetBarPos(UploadBar bar, int position) = 0;
  // One round of painting and timers, with the user's request to stop.
  virtual void KeepPainting() = 0;
  // Rounds of painting for `milliseconds`.
  virtual void KeepPaintingFor(int milliseconds) = 0;
  // The upload succeeded: `text` counts down `delaySeconds`, then the program ends.
  virtual void UploadSucceeded(const std::string& text, int delaySeconds) = 0;
  // The upload ended with failures in the error list, which the window offers.
  virtual void OfferErrorList() = 0;

 protected:
  ~UploadView() = default;
};
