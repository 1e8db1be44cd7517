// The scheme file commands of the File menu: New, Open, Save.

#include "Form1.h"

void TForm1::ConnectFileCommands()
{
}
