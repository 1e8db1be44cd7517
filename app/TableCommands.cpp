// The Edit menu and the side buttons: row commands, sort, blank rows, swap, checks.

#include "Form1.h"

void TForm1::ConnectTableCommands()
{
}
