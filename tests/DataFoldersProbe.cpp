// Prints where this program's writable folders are, one per line: the
// program folder, then user/, custom/ and temp/, then the program's own custom/
// (where Open starts). tst_datafolders copies it
// into folders of its choosing and runs it there.
#include "Global.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    for (const QString& dir : {AppDir(), UserDir(), CustomDir(), TempDir(), StarterDir()})
        std::printf("%s\n", dir.toLocal8Bit().constData());
    return 0;
}
