// The encoding menus: both columns, or the back column alone.

#include "Form1.h"

void TForm1::ConnectEncodingMenus()
{
}
