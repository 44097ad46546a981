// Runs a fuzz target over files instead of under the fuzzer: every file of the folders (or the files) given on the
// command line, whole and cut short, so that the normal tests exercise each target on its corpus and on the
// inputs of crashes found earlier.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Every prefix of a small input, an even spread of them for a larger one: truncated input is the commonest outside
// fault and the cheapest to try.
constexpr std::size_t kAllPrefixesUpTo = 4096;
constexpr std::size_t kSpreadPrefixes = 256;

void replay(const std::vector<std::uint8_t>& bytes) {
  // A copy of exactly the given length, so that reading past the end is caught under the address sanitizer.
  const auto run = [&bytes](std::size_t size) {
    std::vector<std::uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    LLVMFuzzerTestOneInput(input.data(), input.size());
  };
  if (bytes.size() <= kAllPrefixesUpTo) {
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
      run(size);
    }
    return;
  }
  for (std::size_t i = 0; i <= kSpreadPrefixes; ++i) {
    run(bytes.size() * i / kSpreadPrefixes);
  }
}

std::vector<fs::path> inputsOf(const fs::path& path) {
  std::vector<fs::path> inputs;
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file()) {
        inputs.push_back(entry.path());
      }
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (fs::is_regular_file(path)) {
    inputs.push_back(path);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) {
    LLVMFuzzerInitialize(&argc, &argv);
  }
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : inputsOf(argv[i])) {
      std::ifstream in(input, std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
      replay(bytes);
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  std::fprintf(stderr, "replayed %zu inputs\n", replayed);
  return 0;
}
