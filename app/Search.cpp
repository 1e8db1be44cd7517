// Character and code search in both columns.

#include "Form1.h"

void TForm1::ConnectSearch()
{
}
