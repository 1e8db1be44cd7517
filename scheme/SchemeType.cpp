#include "SchemeType.h"

#include "Encoding.h"
#include "GridMode.h"

namespace SchemeTypes {

int ForGridMode(int gridMode, int frontId, int backId)
{
    switch (gridMode) {
    case GridModes::BothUnicode:
        return 55;
    case GridModes::BothDoubleByte:
        return 10 * frontId + backId;
    case GridModes::FrontUnicode:
        return 50 + backId;
    case GridModes::BackUnicode:
        return 10 * frontId + 5;
    default:
        return 10 * frontId + backId;
    }
}

int WithFront(int schemeType, int id)
{
    return schemeType % 10 + 10 * id;
}

int WithBack(int schemeType, int id)
{
    return schemeType / 10 * 10 + id;
}

} // namespace SchemeTypes
