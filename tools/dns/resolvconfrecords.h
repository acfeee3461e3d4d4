#pragma once

#include "dnsdatafile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The records of resolvconf (Debian's) or openresolv: one resolver
// configuration per interface, merged by the program into /etc/resolv.conf.
// Both programs take the same options for what is used here.
class ResolvconfRecords
{
public:
    ResolvconfRecords(const QString &program, bool openresolv) : m_program(program), m_openresolv(openresolv)
    { }

    // Every record with its text ("-l").
    bool list(QList<DnsDataFile::Record> *records, QString *error) const;
    // Adds or replaces a record with these servers; an exclusive record
    // (openresolv only) makes the program ignore every other record.
    bool add(const QString &name, const QStringList &servers, bool exclusive, QString *error) const;
    bool addText(const QString &name, const QByteArray &text, QString *error) const;
    // Deletes a record; true also when there was none.
    bool remove(const QString &name, QString *error) const;

    // The records of a "-l" listing.
    static QList<DnsDataFile::Record> parseListing(const QByteArray &output);

private:
    QString m_program;
    bool m_openresolv = false;
};
