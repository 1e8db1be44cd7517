#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The code of the first UTF-16 unit of Text as two bytes, high byte first
// (also when it is zero); the empty code string for an empty text. A character
// outside the Basic Multilingual Plane gives the code of its high surrogate.
QByteArray WideCharToCode(QStringView text);

// The one-unit wide string first byte * 256 + second byte of Code; the empty
// string when Code has fewer than two bytes. Further bytes are ignored.
QString CodeToWideChar(const QByteArray& code);
