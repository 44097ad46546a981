#pragma once

#include <QString>

namespace vidlark::lowerthird {

// `piece`, a text from outside joined into a bar line, made one unit of its own direction: it stands between U+2068
// FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, with the isolates it opens closed and the closings it has
// no opening for dropped, so that neither its direction nor a stray override in it (an unclosed U+202E, say)
// reaches the text around it, and a run of right-to-left pieces keeps its order.
QString isolatedText(const QString& piece);

}  // namespace vidlark::lowerthird
