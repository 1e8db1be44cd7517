#include "AboutBoxLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString unavailable = QStringLiteral("关于对话框不可用：");

} // namespace

QString TAboutBoxLibrary::FileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Kestrin.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libKestrin.dylib");
#else
    return QStringLiteral("libKestrin.so");
#endif
}

bool TAboutBoxLibrary::Load(const QString& appDir)
{
    FInit = nullptr;
    FShow = nullptr;
    FDetails = nullptr;
    const QString path =
        QDir::toNativeSeparators(QDir(appDir).filePath(QStringLiteral("dll/") + FileName()));

    // QLibrary would go on to try other prefixes and suffixes of a name that
    // does not exist, and report the last of them; the missing file is what
    // the user needs to hear about.
    if (!QFileInfo::exists(path)) {
        FStatus = unavailable + u"找不到" + path;
        return false;
    }
    FLibrary.setFileName(path);
    if (!FLibrary.load()) {
        FStatus = unavailable + FLibrary.errorString();
        return false;
    }
    const auto init = reinterpret_cast<InitFn>(FLibrary.resolve("InitAboutForm"));
    const auto show = reinterpret_cast<ShowFn>(FLibrary.resolve("ShowAboutForm"));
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
    FDetails = reinterpret_cast<DetailsFn>(FLibrary.resolve("SetAboutDetails"));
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
