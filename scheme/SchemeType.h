#pragma once

#include "EncodingIds.h"

// The scheme type records the encodings of both columns as one two-digit
// number: 10 * front EncodingId + back EncodingId (11 to 55; 55 both Unicode).
// These are the rules by which the mapping table keeps it up to date.
namespace SchemeTypes {

// The scheme type that a grid mode (GridMode.h) gives, FrontId and BackId
// being the encodings that the byte-string grids' headers name (1 to 4); the
// inverse is GridModes::ForSchemeType.
int ForGridMode(int gridMode, int frontId, int backId);

// Double-byte encoding Id (1 to 4) chosen for the front or the back column;
// the other digit stays, whatever the display mode.
int WithFront(int schemeType, int id);
int WithBack(int schemeType, int id);

constexpr int FrontId(int schemeType) { return schemeType / 10; }
constexpr int BackId(int schemeType) { return schemeType % 10; }

// One of the 25 values 11..15, 21..25, ..., 51..55.
constexpr bool IsValid(int schemeType)
{
    return schemeType >= 11 && schemeType <= 55 && IsEncodingId(FrontId(schemeType)) &&
           IsEncodingId(BackId(schemeType));
}

} // namespace SchemeTypes
