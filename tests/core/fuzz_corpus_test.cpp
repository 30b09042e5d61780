// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Every seed and every reproducer kept under fuzz/corpus/ goes through the same property checks
// as in fuzzing, so a fault once found stays covered without libFuzzer.
namespace {

using quirna::fuzz::Problems;
using Check = std::function<Problems(QByteArrayView, const QString&)>;

// Pairs a folder name under fuzz/corpus/ with the check that each file in it must pass. The name
// also becomes the name of the test instance.
struct Target {
    const char* corpus;
    Check check;
};

// Gives gtest an overload so that a failing instance prints as its corpus name instead of raw
// bytes.
void PrintTo(const Target& target, std::ostream* out) {
    *out << target.corpus;
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

// Each file is read whole and passed to the check along with the scratch folder. Every problem the
// check returns is a separate non-fatal failure, so one bad input does not hide problems in later
// ones.
TEST_P(FuzzCorpus, EveryInputKeepsTheProperties) {
    const QDir corpus(QStringLiteral(QUIRNA_SOURCE_DIR "/fuzz/corpus/") +
                      QLatin1String(GetParam().corpus));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // A missing or empty folder gives an empty list, and that fails here instead of passing with
    // nothing checked.
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << corpus.path().toStdString();
    // One scratch folder serves every input of a target and is removed when the test ends.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const QString& name : names) {
        const QByteArray input = quirna::test::ReadBytes(corpus.filePath(name));
        for (const std::string& problem : GetParam().check(input, scratch.path()))
            ADD_FAILURE() << name.toStdString() << ": " << problem;
    }
}

// The codecs and journal checks take only bytes, so lambdas drop the scratch path to fit Check.
// The final lambda names each instance after its corpus folder.
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzCorpus,
    ::testing::Values(
        Target{"field_reader", quirna::fuzz::CheckFieldReader},
        Target{"codecs", [](QByteArrayView bytes,
                            const QString&) { return quirna::fuzz::CheckCodecs(bytes); }},
        Target{"transformations", quirna::fuzz::CheckTransformations},
        Target{"journal", [](QByteArrayView bytes,
                             const QString&) { return quirna::fuzz::CheckJournalReader(bytes); }}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.corpus); });

} // namespace
