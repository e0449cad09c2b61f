#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace processes {

// What a wait type means and what to look at: an entry applies to every wait type whose name
// contains its pattern (case-sensitive). Lines are source texts, each translated on its own.
struct WaitAdvice
{
    QString pattern;
    QStringList lines;
};

// The advice entries in the order they are tried; a pattern that contains another stands before
// it (PAGEIOLATCH_ and PAGELATCH_ before LATCH_, RESOURCE_SEMAPHORE_QUERY_COMPILE before
// RESOURCE_SEMAPHORE, the PREEMPTIVE_OS_ types before PREEMPTIVE_OS_).
const QList<WaitAdvice> &WaitAdviceTable();

// The first entry whose pattern the text contains; nullptr when none does.
const WaitAdvice *FindWaitAdvice(const QString &waitType);

// The advice's lines, each translated, one per line.
QString WaitAdviceText(const WaitAdvice &advice);

} // namespace processes
