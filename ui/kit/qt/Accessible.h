// What the kit's components tell assistive technology, where Qt's own
// interfaces for the underlying widgets say the wrong thing: the form is a
// plain QWidget (a "filler", not a frame), a picture without a name is
// just decoration, a label would speak its tooltip as its description, and
// a read-only line edit would still claim to be editable.
#pragma once

class QString;
class QWidget;

// Installs the factory for the kit's classes; once, before any of their
// interfaces is asked for (Qt caches an interface per object).
void InstallAccessibleFactory();

// Whether a child of a form is in the accessibility tree: every control
// is, a picture only when it has a name (the others repeat what a named
// one tells, or show nothing worth telling).
bool IsAccessibleChild(const QWidget* child);

// Sets `w`'s description and tells assistive technology, also when the
// words are the same as before (the same message again still says that a
// key was taken).
void TellDescription(QWidget* w, const QString& text);
