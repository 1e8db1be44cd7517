#include "UiFont.h"

const QStringList& CjkFallbackFamilies()
{
    static const QStringList families = {
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei")};
    return families;
}

QFont PixelFont(const QStringList& families, int pixelSize)
{
    QFont font;
    font.setFamilies(families + CjkFallbackFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

QFont WindowFont()
{
    return PixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")}, 11);
}
