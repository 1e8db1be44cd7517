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
    void OpenDocument(const QString& path) override { OpenedDocuments.append(path); }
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
    QList<QStringList> StartedPrograms;
    QStringList RegisteredSuffixes;
    int StartResult = 33;
};
