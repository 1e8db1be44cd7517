#pragma once

// The shell services in a test: nothing is opened or started, and what was
// asked is kept for the test to check.

#include "Shell.h"

#include <QList>
#include <QString>
#include <QStringList>

// A replacement that opens nothing and records what it was asked, in order.
class TRecordingShell : public TShellServices
{
public:
    // A document whose suffix (without dot) is in Unopenable, or any when it
    // holds "*", is one that nothing takes: Failed is called at once.
    void OpenDocument(const QString& path, const TOpenFailed& failed) override
    {
        OpenedDocuments.append(path);
        const QString suffix = path.section(u'.', -1);
        if ((Unopenable.contains(QStringLiteral("*")) || Unopenable.contains(suffix, Qt::CaseInsensitive)) &&
            failed)
            failed(path);
    }
    void OpenFolder(const QString& path, const TOpenFailed& failed) override
    {
        OpenedFolders.append(path);
        if (FoldersFail && failed)
            failed(path);
    }
    // Each start as the program followed by its arguments; answered with
    // StartResult.
    int StartProgram(const QString& program, const QStringList& arguments) override
    {
        StartedPrograms.append(QStringList{program} + arguments);
        return StartResult;
    }
    // Registered exactly for the file name suffixes (without dot) listed.
    bool HasDefaultProgram(const QString& path) override
    {
        return RegisteredSuffixes.contains(path.section(u'.', -1), Qt::CaseInsensitive);
    }
    QStringList OpenedDocuments;
    QStringList OpenedFolders;
    QList<QStringList> StartedPrograms;
    QStringList RegisteredSuffixes;
    QStringList Unopenable;
    bool FoldersFail = false;
    int StartResult = 33;
};
