// The hex boxes: the current row's codes shown and applied in hexadecimal.

#include "Form1.h"

void TForm1::ConnectHexEditing()
{
}
