#pragma once
// The files and folders the window names by itself: the solver of a model, the folder of the
// program's own files and "temp.vrd", the language files, and the toolkit's translations.

#include <QString>

// The solver that computes a model: VIREO_SOLVER when set, else the maker's beside the program.
QString solverProgramFor(const QString& model);

// The folder taken for the program's own ("temp.vrd" and "temp.vrdt" beside the program):
// CalcProgramFolder when set (tests), else the program's folder.
extern QString CalcProgramFolder;
QString calcProgramFolder();
// "temp.vrd", the result of a calculation with no result name: beside the program when that
// folder can be written, else in the user's work folder.
QString calcTempVrd();

// The folder of the language files when not the one beside the program (tests).
extern QString LanguageFolder;
// The folder of the language list and files: LanguageFolder when set, else "Language" beside
// the program, or under ../share/vireo/ when only that one exists.
QString languageFolder();

// The language code of the toolkit's translations for a language of the list ("German": "de");
// empty when none is known.
QString qtLanguageCodeOf(const QString& languageName);
// Installs the toolkit's translation of the language (none for English or a language it has
// none of); true when one was installed.
bool applyQtTranslation(const QString& languageName);
