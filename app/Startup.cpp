#include "Form1.h"

#include "Global.h"

void TForm1::FormCreate()
{
    // ProgramName and AppDir() are fixed for the life of the process.
    OpenDialog.Settings.InitialDir = AppDir() + u"custom";

    TitlePrefix = QStringLiteral("Telvora:");
    FileName = QStringLiteral("new.dtt");
    FileDir = AppDir() + u"user" + PathDelim;

    InitAboutBox();

    Codes = std::make_unique<TCodes>();
}

void TForm1::InitAboutBox()
{
    // A missing about box costs the About command only; it says why then.
    if (AboutBox.Load(AppDir()))
        AboutBox.InitAboutForm(this, ProgramName, MakerWebPage());
}

void TForm1::FormClose()
{
    Codes.reset();
}
