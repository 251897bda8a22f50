// File names as the kernel keeps them: bytes, most often UTF-8 but not
// always. A name is decoded so that it shows (valid UTF-8 as its text) and
// encoded back to exactly the bytes it had: each byte that is not part of a
// valid UTF-8 sequence becomes the lone surrogate U+DC80 + (byte - 0x80),
// which no valid UTF-8 text decodes to, and turns back into that byte.
// Such a name shows a replacement mark for each odd byte.
#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace zem {

QString DecodeNativeName(std::string_view bytes);
inline QString DecodeNativeName(const char* bytes) {
    return DecodeNativeName(std::string_view(bytes ? bytes : ""));
}
QByteArray EncodeNativeName(const QString& name);

}  // namespace zem
