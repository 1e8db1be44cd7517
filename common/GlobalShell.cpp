// The shell functions of Global.h, in a file of their own: a program that
// never opens a document or starts a program (telvora-cli) then links none of
// the desktop's services, nor the GUI and network libraries behind them.

#include "Global.h"

#include "Shell.h"

void OpenDocument(const QString& fileName, const std::function<void(const QString&)>& failed)
{
    Shell().OpenDocument(fileName, failed);
}

int RunProgram(const QString& program, const QString& argument)
{
    return Shell().StartProgram(program,
                                argument.isEmpty() ? QStringList() : QStringList{argument});
}
