#include "AboutBoxLibrary.h"

#include "AboutBoxLibrarySystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString unavailable = QStringLiteral("关于对话框不可用：");

} // namespace

QString TAboutBoxLibrary::FileName()
{
    return AboutBoxSystem::FileName();
}

bool TAboutBoxLibrary::Load(const QString& appDir)
{
    FInit = nullptr;
    FShow = nullptr;
    FDetails = nullptr;
    const QString path =
        QDir::toNativeSeparators(QDir(appDir).filePath(QStringLiteral("dll/") + FileName()));

    // The missing file is what the user needs to hear about, not the
    // loader's view of it.
    if (!QFileInfo::exists(path)) {
        FStatus = unavailable + u"找不到" + path;
        return false;
    }
    QString error;
    // A library loaded before stays loaded: its box may still be in use.
    FModule = AboutBoxSystem::Open(path, &error);
    if (!FModule) {
        FStatus = unavailable + error;
        return false;
    }
    const auto init = reinterpret_cast<InitFn>(AboutBoxSystem::Symbol(FModule, "InitAboutForm"));
    const auto show = reinterpret_cast<ShowFn>(AboutBoxSystem::Symbol(FModule, "ShowAboutForm"));
    QStringList missing;
    if (!init)
        missing << QStringLiteral("InitAboutForm");
    if (!show)
        missing << QStringLiteral("ShowAboutForm");
    if (!missing.isEmpty()) {
        FStatus = unavailable + path + u"中没有函数" + missing.join(u'、');
        return false;
    }
    FInit = init;
    FShow = show;
    FDetails = reinterpret_cast<DetailsFn>(AboutBoxSystem::Symbol(FModule, "SetAboutDetails"));
    FStatus.clear();
    return true;
}

void TAboutBoxLibrary::InitAboutForm(void* window, const QString& programName,
                                     const QString& webPage) const
{
    if (!FInit)
        return;
    const QByteArray name = programName.toUtf8();
    const QByteArray page = webPage.toUtf8();
    FInit(window, name.constData(), page.constData());
}

void TAboutBoxLibrary::SetAboutDetails(const QString& details) const
{
    if (!FInit || !FShow || !FDetails)
        return;
    const QByteArray text = details.toUtf8();
    FDetails(text.constData());
}

bool TAboutBoxLibrary::ShowAboutForm() const
{
    if (!FShow)
        return false;
    FShow();
    return true;
}
