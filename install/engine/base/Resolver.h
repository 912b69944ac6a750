#pragma once
// The expansion of the two reference forms of every script and language
// text: %Name% names a value that the resolver looks up (a language text for
// the base resolver), $NAME$ a system variable. Each form is expanded once,
// from the start to the end of the text: what an expansion inserts is never
// scanned again, so a value holding "%" or "$" comes out as it is.
#include "base/StdStr.h"

class Resolver
{
public:
    // The value of one reference name, which may itself hold references and
    // variables that Resolve then expands: the base resolver gives the
    // language text of the name as stored, and a derived one hands it the
    // names it does not answer itself, so no value is expanded twice.
    virtual CStdStr Lookup(const CStdStr& name) const;
    virtual ~Resolver() = default;

    // The text with every reference and variable replaced. A value that
    // names other values is expanded in turn, down to a bounded depth; a
    // reference met again inside its own value, or below the bound, and a
    // sign without a partner stay as written.
    static CStdStr Resolve(const CStdStr& text, const Resolver& resolver);
    // Resolve with the base resolver.
    static CStdStr ResolveText(const CStdStr& text);
};

// Where the reference opened by the "%" at `at` closes: the position of its
// closing "%", or npos when name characters do not lead from there to one,
// as in "50% of %s" (that "%" stays as written).
size_t FindReferenceEnd(const CStdStr& text, size_t at);
