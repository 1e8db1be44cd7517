#pragma once

#include <QFont>
#include <QStringList>

// The faces our windows ask for are Windows fonts; where they are missing, a
// face with the Chinese glyphs of the captions takes over rather than a
// random one. The editor and the converter share these, so both look alike.
const QStringList& CjkFallbackFamilies();

// A font of the first of Families that the system has (the CJK fallbacks
// after them), PixelSize pixels high.
QFont PixelFont(const QStringList& families, int pixelSize);

// The face of the windows' own texts: captions, buttons, lists.
QFont WindowFont();
