#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/MappedCopy.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// A two-page file mapped shared, then cut to one page: the second page of the mapping is past the end.
class CutMapping {
 public:
  explicit CutMapping(const std::filesystem::path& path) : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    {
      std::ofstream out(path, std::ios::binary);
      out << std::string(2 * page_, '\x5a');
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    void* mapping = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    bytes_ = mapping == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapping);
    std::filesystem::resize_file(path, page_);
  }
  ~CutMapping() {
    if (bytes_ != nullptr) {
      ::munmap(bytes_, 2 * page_);
    }
  }
  std::uint8_t* bytes() const { return bytes_; }
  std::size_t page() const { return page_; }

 private:
  std::size_t page_;
  std::uint8_t* bytes_ = nullptr;
};

TEST(MappedCopyTest, ACopyReachingPastTheEndOfACutFileFailsInsteadOfFaulting) {
  test::TempDir dir;
  CutMapping cut(dir / "cut.raw");
  ASSERT_NE(cut.bytes(), nullptr);
  std::vector<std::uint8_t> out(2 * cut.page(), 0);

  // Out of the mapping, and into it: both directions are guarded.
  EXPECT_FALSE(copyMappedRows(out.data(), out.size(), cut.bytes(), out.size(), out.size(), 1));
  const std::vector<std::uint8_t> same(2 * cut.page(), 0x5a);
  EXPECT_FALSE(copyMappedRows(cut.bytes(), cut.page(), same.data(), cut.page(), cut.page(), 2));

  // The part still inside the file copies, row by row at the given strides, and later copies work as before.
  std::vector<std::uint8_t> rows(3 * 16, 0);
  EXPECT_TRUE(copyMappedRows(rows.data(), 16, cut.bytes(), 100, 8, 3));
  EXPECT_EQ(rows[0], 0x5a);
  EXPECT_EQ(rows[32 + 7], 0x5a);
  EXPECT_EQ(rows[8], 0) << "the destination's padding is left alone";
}

TEST(MappedCopyTest, WithAHelperTheLowerHalfIsCopiedAndGuardedOnItsThread) {
  dispatch::HelperThread helper;
  // Row counts that split evenly, unevenly and not at all, at strides wider than the rows: the same bytes as one
  // thread, the padding untouched.
  for (std::size_t rows : {1u, 2u, 5u, 64u}) {
    SCOPED_TRACE(::testing::Message() << rows << " rows");
    std::vector<std::uint8_t> source(rows * 24);
    for (std::size_t i = 0; i < source.size(); ++i)
      source[i] = static_cast<std::uint8_t>(i * 29 + 3);
    std::vector<std::uint8_t> one(rows * 20, 0xEE), two(one);
    ASSERT_TRUE(copyMappedRows(one.data(), 20, source.data(), 24, 17, rows));
    ASSERT_TRUE(copyMappedRows(two.data(), 20, source.data(), 24, 17, rows, &helper));
    EXPECT_EQ(two, one);
  }

  // A cut file under the lower half, and under both: each bus error is caught on the thread whose copy it hit.
  test::TempDir dir;
  CutMapping cut(dir / "cut.raw");
  ASSERT_NE(cut.bytes(), nullptr);
  std::vector<std::uint8_t> out(2 * cut.page(), 0);
  EXPECT_FALSE(copyMappedRows(out.data(), cut.page(), cut.bytes(), cut.page(), cut.page(), 2, &helper))
      << "the lower half, on the helper";
  EXPECT_EQ(out[0], 0x5a) << "the upper half inside the file was copied";
  EXPECT_FALSE(copyMappedRows(out.data(), cut.page(), cut.bytes() + cut.page(), 0, cut.page(), 2, &helper))
      << "both halves";
  EXPECT_TRUE(copyMappedRows(out.data(), 8, cut.bytes(), 8, 8, 4, &helper)) << "and the helper copies again";
}

TEST(MappedCopyDeathTest, ABusErrorOutsideACopyStillEndsTheProcess) {
  test::TempDir dir;
  CutMapping cut(dir / "cut.raw");
  ASSERT_NE(cut.bytes(), nullptr);
  EXPECT_EXIT(
      {
        std::uint8_t out[8];
        copyMappedRows(out, 8, cut.bytes(), 8, 8, 1);  // the guard is in place from here on
        const volatile std::uint8_t* past = cut.bytes() + cut.page();
        std::_Exit(*past == 0 ? 3 : 4);
      },
      ::testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
}  // namespace vidlark
