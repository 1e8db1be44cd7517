#pragma once

// The scheme type records the encodings of both columns as one two-digit
// number: 10 * front EncodingId + back EncodingId (11 to 55; 55 both Unicode).
// These are the rules by which the mapping table keeps it up to date.
namespace SchemeTypes {

// GridMode: 0 both columns Unicode, 1 both double-byte, 2 front Unicode and
// back double-byte, 3 front double-byte and back Unicode. FrontId and BackId
// are the encodings that the byte-string grids' headers name (1 to 4).
int ForGridMode(int gridMode, int frontId, int backId);

// Double-byte encoding Id (1 to 4) chosen for the front or the back column;
// the other digit stays, whatever the display mode.
int WithFront(int schemeType, int id);
int WithBack(int schemeType, int id);

inline int FrontId(int schemeType) { return schemeType / 10; }
inline int BackId(int schemeType) { return schemeType % 10; }

// One of the 25 values 11..15, 21..25, ..., 51..55.
bool IsValid(int schemeType);

} // namespace SchemeTypes
