#include "lowerthird/IsolatedText.h"

namespace vidlark::lowerthird {

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kRightToLeftIsolate = 0x2067;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

}  // namespace

QString isolatedText(const QString& piece) {
  QString out;
  out.reserve(piece.size() + 2);
  out.append(QChar(kFirstStrongIsolate));
  // Embeddings and overrides opened inside end at the closing isolate by themselves; only isolates need balancing,
  // since a closing one would otherwise end ours early.
  qsizetype open = 0;
  for (QChar c : piece) {
    const char16_t u = c.unicode();
    if (u == kLeftToRightIsolate || u == kRightToLeftIsolate || u == kFirstStrongIsolate) {
      ++open;
    } else if (u == kPopDirectionalIsolate) {
      if (open == 0) {
        continue;
      }
      --open;
    }
    out.append(c);
  }
  out.append(QString(open + 1, QChar(kPopDirectionalIsolate)));
  return out;
}

}  // namespace vidlark::lowerthird
