#pragma once

// The system side of CodePage.h, one implementation per system (ICU's Windows
// tables on Linux, the system's own conversion on Windows). Called only with
// one of the four code pages; CodePage.cpp checks that first.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>

namespace CodePage::System {

QString toUnicode(int codePage, const QByteArray& bytes);
QByteArray fromUnicode(int codePage, QStringView text);
std::array<bool, 256> leadBytes(int codePage);

// The system's own ANSI code page (GetACP() on Windows), or 0 where the system
// has none.
int hostAnsiCodePage();

} // namespace CodePage::System
