#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtChineseTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Chosen by name, not by the system's locale: the program speaks Chinese
    // everywhere. "qt" gathers the modules' catalogues (qtbase, ...).
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // What Qt looks up by the locale rather than by translation follows too:
    // the file dialog's type column ("未知", not "unknown").
    QLocale::setDefault(chinese);
    return QCoreApplication::installTranslator(translator);
}
