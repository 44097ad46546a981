#pragma once

#include <string>

namespace vidlark::test {

// Takes one GStreamer element out of automatic choice in this process for the object's lifetime, as if its plugin
// were not installed: playbin and decodebin then report the decoder as missing.
class UnavailableDecoder {
 public:
  explicit UnavailableDecoder(std::string element);
  ~UnavailableDecoder();
  UnavailableDecoder(const UnavailableDecoder&) = delete;
  UnavailableDecoder& operator=(const UnavailableDecoder&) = delete;

 private:
  std::string element_;
  unsigned rank_ = 0;
};

}  // namespace vidlark::test
