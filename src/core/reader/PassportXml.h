#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "PassportReadTypes.h"

struct _xmlDoc;

// The XML layer of the passport reader: parsing untrusted bytes and validating them against the
// compiled-in passport schema, each failure turned into a Russian problem.

struct XmlDocFree {
    void operator()(_xmlDoc* doc) const;
};
using XmlDocPtr = std::unique_ptr<_xmlDoc, XmlDocFree>;

// Parses bytes as XML with no DTD (a DOCTYPE stops the parse), no entity expansion, no network,
// and at most kMaxPassportDepth levels of elements. Returns nothing and adds a NotXml or
// NotPassport problem when the bytes are refused.
XmlDocPtr ParseUntrustedXml(const QByteArray& bytes, std::vector<PassportProblem>& problems);

// Validates the document against the passport schema; adds one NotPassport problem per
// violation (at most a few dozen) and returns whether there was none.
bool ValidatePassportSchema(_xmlDoc* doc, std::vector<PassportProblem>& problems);
