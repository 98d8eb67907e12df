// The settings document: its ".kvx" file written and read back, the reading
// rules for partial and damaged files, and the older binary form.

#include "pellivar/CPellivarDoc.h"
#include "platform/ArchiveException.h"
#include "platform/ArchiveReader.h"
#include "platform/ArchiveWriter.h"
#include "platform/ScriptedUserPrompt.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pellivar {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A distinct in-range value for every setting of every source.
int sample(int source, int i) {
    // The modulo keeps each value within minimum..maximum of the setting. For example, source 1
    // and setting 2 with a range of 0 to 100 give (7 + 6 + 1) % 101 = 14, so the value is minimum
    // + 14.
    const VideoSettingInfo& info = kVideoSettings[static_cast<std::size_t>(i)];
    return info.minimum + (source * 7 + i * 3 + 1) % (info.maximum - info.minimum + 1);
}

// Fills all 17 sources, every resolution field, the pixel rate and four gamma curves with
// non-default values, so a later read or reset shows which values it changed. Tests call it on two
// documents to get identical starting contents.
void fill(CPellivarDoc& doc) {
    for (int s = 0; s < 17; ++s)
        for (int i = 0; i < kVideoSettingCount; ++i)
            doc.GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).SetValue(sample(s, i));
    auto& r = doc.GetOutputResolution();
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f)
        r.Value(static_cast<CustomOutputResolutionSettings::Field>(f)).SetValue(1000 + 17 * f - (f == 3 ? 5000 : 0));
    r.SetPixelRate(74250000);
    for (int c = 0; c < 4; ++c) {
        std::vector<CGammaPoint> points;
        // Curve c gets 5 + 7c points (5, 12, 19, 26). The x values rise and the last one is
        // exactly 1023, since i = 4 + 7c gives (4 + 7c) * 1023 / (4 + 7c). The y value stays in
        // 0..1023 through % 1024; for c = 0 and i = 4 it is 388 % 1024 = 388.
        for (int i = 0; i < 5 + 7 * c; ++i) points.push_back({i * 1023 / (4 + 7 * c), (i * 97 + c) % 1024});
        doc.GetGammaLists()[static_cast<std::size_t>(c)].SetPoints(points);
    }
}

// Compares each setting of each source, each resolution field, the pixel rate and the four gamma
// lists. The failure messages name the source index and the setting's XML key, so one bad value is
// easy to locate.
void expectSameContents(const CPellivarDoc& a, const CPellivarDoc& b) {
    for (int s = 0; s < 17; ++s)
        for (int i = 0; i < kVideoSettingCount; ++i)
            EXPECT_EQ(a.GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value(),
                      b.GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value())
                << "source " << s << " " << kVideoSettings[static_cast<std::size_t>(i)].xmlKey;
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f) {
        const auto field = static_cast<CustomOutputResolutionSettings::Field>(f);
        EXPECT_EQ(a.GetOutputResolution().Value(field).Value(), b.GetOutputResolution().Value(field).Value()) << f;
    }
    EXPECT_EQ(a.GetOutputResolution().PixelRate(), b.GetOutputResolution().PixelRate());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(a.GetGammaLists()[static_cast<std::size_t>(c)], b.GetGammaLists()[static_cast<std::size_t>(c)]) << c;
}

int valueOf(const CPellivarDoc& doc, int source, VideoSetting s) { return doc.GetSourceSettings(source).Value(s).Value(); }

// Each test gets its own temporary folder, a scripted prompt that records every message shown, and
// a document that reports through that prompt. Member order matters: tmp_ must exist before dir_
// copies its path, and prompt_ before doc_ takes its address.
class SettingsDocument : public ::testing::Test {
protected:

    // Returns the message texts in the order they were shown, for whole-sequence comparisons.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& a : prompt_.asks()) out.push_back(a.text);
        return out;
    }
    // Opens `xml` as a file in the document under test.
    bool open(const std::string& xml) {
        // Always writes to the same in.kvx, so each call replaces the previous content before
        // opening it.
        writeText(dir_ / "in.kvx", xml);
        return doc_.OnOpenDocument((dir_ / "in.kvx").string());
    }

    testsupport::TempDir tmp_{"pellivar-doc-"};
    const fs::path dir_ = tmp_.path();
    platform::ScriptedUserPrompt prompt_;
    CPellivarDoc doc_{nullptr, &prompt_};
};

// Holds a declaration followed by one comment. The reader needs these two nodes before the root
// element, as TheRootMustBeTheThirdNode shows.
constexpr const char* kHead = "<?xml version=\"1.1\" standalone=\"no\" ?>\n<!--Tessik Live Video Settings file .kvx-->\n";

TEST_F(SettingsDocument, SaveAndOpenReproduceEveryValueAndPoint) {
    fill(doc_);
    // Marking the document modified first lets the test show that a successful save clears the
    // flag.
    doc_.SetModifiedFlag();
    const fs::path path = dir_ / "all.kvx";
    ASSERT_TRUE(doc_.OnSaveDocument(path.string()));
    EXPECT_FALSE(doc_.IsModified());

    // Uses a separate prompt so messages from the reloaded document are counted apart from doc_'s.
    platform::ScriptedUserPrompt quiet;
    CPellivarDoc back(nullptr, &quiet);
    // The flag is set before opening, so the assertion after it shows that a successful open
    // clears it.
    back.SetModifiedFlag();
    ASSERT_TRUE(back.OnOpenDocument(path.string()));
    EXPECT_FALSE(back.IsModified());
    expectSameContents(doc_, back);
    EXPECT_EQ(quiet.askCount(), 0u);
    EXPECT_EQ(prompt_.askCount(), 0u);

    // An independent parser accepts it (it only warns about version 1.1).
    const std::string command = "xmllint --noout '" + path.string() + "' 2>/dev/null";
    // std::system returns xmllint's exit status, and zero means the file parsed. This needs
    // xmllint on the PATH.
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Saving again keeps the file's permissions.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(doc_.OnSaveDocument(path.string()));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    RecordProperty("document_bytes", static_cast<int>(fs::file_size(path)));
    // No temporary file is left beside it.
    int files = 0;
    // Only all.kvx should be left in dir_. open() was never called here, so in.kvx does not exist.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1);
}

// The order of the written file, checked against the key lists as the
// stored files have them (the "Detaile" spelling included).
TEST_F(SettingsDocument, TheWrittenFileHasTheDocumentsNodeOrder) {
    // Holds 36 keys per source in the exact order the writer must produce.
    const std::vector<std::string> sourceKeys = {
        "PictureInColorSpace", "PictureInColorSpaceRGB", "PictureImageColorContrast", "PictureImageColorBrightness",
        "PictureImageColorSaturation", "PictureImageColorHue", "PictureFilmMode", "PictureDetaileEnhancementLevel",
        "PictureDetaileEnhancementNoiseThreshold", "PictureNoiseReductionLevel", "PictureMotionThreshold",
        "PictureChromaBugCorrection", "PictureSVideoChromaLevel", "PictureSVideoLumaLevel", "PictureInputGain",
        "PictureInputOffset", "PictureSamplingPhase", "InputCropIn", "InputCustomHorzSize", "InputCustomVertSize",
        "InputCustomHorzPos", "InputCustomVertPos", "InputEdges", "InputEdgesValue", "InputYCDelay",
        "ScaleOutSelection", "ScaleZoomSize", "ScaleZoomHorzPos", "ScaleZoomVertPos", "ScaleBypassHorzSize",
        "ScaleBypassVertSize", "ScaleBypassHorzPos", "ScaleBypassVertPos", "GammaCurveSelection",
        "GammaCurveExponent", "FrameLock"};
    const std::vector<std::string> resolutionKeys = {
        "ResolutionTotalHSize", "ResolutionActiveHSize", "ResolutionTotalVSize", "ResolutionActiveVSize",
        "ResolutionHSyncStart", "ResolutionHSyncEnd", "ResolutionVSyncStart", "ResolutionVSyncEnd",
        "ResolutionActiveF1Size", "ResolutionBlankF1Size", "ResolutionOffsetF1F2", "ResolutionPixelRate"};
    // Index 13 is TV2 and index 9 is AUX, which the later tests rely on when they read values back
    // by index.
    const std::vector<std::string> sources = {"CD",   "2-CH", "6-CH", "TAPE", "TUNER", "DVD1", "TV1", "SAT1", "VCR",
                                              "AUX",  "DVD2", "DVD3", "DVD4", "TV2",   "TV3",  "TV4", "SAT2"};

    // Written from the unfilled document, so the values checked below are the defaults.
    const std::string text = doc_.XmlText();
    // Only the first line is compared. The written declaration has no space before "?>", unlike
    // kHead, which the reader still accepts.
    EXPECT_EQ(text.substr(0, text.find('\n')), "<?xml version=\"1.1\" standalone=\"no\"?>");
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    // The node sequence must be declaration, comment, then the root, with nothing after the root
    // (checked at 158).
    const tinyxml2::XMLNode* n = xml.FirstChild();
    ASSERT_NE(n->ToDeclaration(), nullptr);
    n = n->NextSibling();
    ASSERT_NE(n->ToComment(), nullptr);
    EXPECT_STREQ(n->Value(), "Tessik Live Video Settings file .kvx");
    const tinyxml2::XMLElement* root = n->NextSibling()->ToElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->NextSibling(), nullptr);
    EXPECT_STREQ(root->Name(), "Settings");
    EXPECT_STREQ(root->Attribute("Version"), "1.31");

    // Lists the child element names in order, so each element can be compared against a whole key
    // list at once.
    auto names = [](const tinyxml2::XMLElement* parent) {
        std::vector<std::string> out;
        for (auto* c = parent->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) out.push_back(c->Name());
        return out;
    };
    const tinyxml2::XMLElement* e = root->FirstChildElement();
    // e advances with s, so after 17 SourceSettings it points at the element that follows them.
    for (int s = 0; s < 17; ++s, e = e->NextSiblingElement()) {
        ASSERT_STREQ(e->Name(), "SourceSettings");
        EXPECT_EQ(e->Attribute("Source"), sources[static_cast<std::size_t>(s)]);
        EXPECT_EQ(names(e), sourceKeys);
    }
    ASSERT_STREQ(e->Name(), "CustomOutputResolutionSettings");
    EXPECT_EQ(e->FirstAttribute(), nullptr);
    EXPECT_EQ(names(e), resolutionKeys);
    // 5000000 is the pixel rate of a default document.
    EXPECT_EQ(e->FirstChildElement("ResolutionPixelRate")->IntAttribute("Value"), 5000000);
    // Each of the four curves must carry Count, Version and Val in that order, with Val equal to
    // its position. Each default curve has 17 points, and the last one sits at X = 1023.
    for (int c = 0; c < 4; ++c) {
        e = e->NextSiblingElement();
        ASSERT_STREQ(e->Name(), "GammaCurve");
        const tinyxml2::XMLAttribute* a = e->FirstAttribute();
        EXPECT_STREQ(a->Name(), "Count");
        EXPECT_STREQ(a->Value(), "17");
        EXPECT_STREQ(a->Next()->Name(), "Version");
        EXPECT_STREQ(a->Next()->Value(), "1001");
        EXPECT_STREQ(a->Next()->Next()->Name(), "Val");
        EXPECT_EQ(a->Next()->Next()->IntValue(), c);
        EXPECT_EQ(names(e), std::vector<std::string>(17, "Point"));
        EXPECT_EQ(e->LastChildElement()->IntAttribute("X"), 1023);
    }
    EXPECT_EQ(e->NextSiblingElement(), nullptr);
}

TEST_F(SettingsDocument, APartialFileChangesOnlyWhatItHolds) {
    // doc_ and expected start identical, so any difference after the open comes from the partial
    // file.
    fill(doc_);
    platform::ScriptedUserPrompt quiet;
    CPellivarDoc expected(nullptr, &quiet);
    fill(expected);
    ASSERT_TRUE(open(std::string(kHead) +
                     "<Settings Version='9'><SourceSettings Source='TV2'><PictureImageColorHue Value='3'/>"
                     "<FrameLock Value='0'/><Unknown Value='1'/></SourceSettings>"
                     "<CustomOutputResolutionSettings><ResolutionPixelRate Value='12abc'/>"
                     "</CustomOutputResolutionSettings></Settings>"));
    // Version '9' and an unknown child element raise no prompt.
    EXPECT_EQ(valueOf(doc_, 13, VideoSetting::PictureImageColorHue), 3);
    EXPECT_EQ(valueOf(doc_, 13, VideoSetting::FrameLock), 0);
    // Only the leading digits of '12abc' are taken, which gives 12 rather than a failure.
    EXPECT_EQ(doc_.GetOutputResolution().PixelRate(), 12);
    expected.GetSourceSettings(13).Value(VideoSetting::PictureImageColorHue).SetValue(3);
    expected.GetSourceSettings(13).Value(VideoSetting::FrameLock).SetValue(0);
    expected.GetOutputResolution().SetPixelRate(12);
    // All values the file does not name keep their filled values, so reading does not reset the
    // document first.
    expectSameContents(expected, doc_);
    EXPECT_EQ(prompt_.askCount(), 0u);
}

TEST_F(SettingsDocument, SourceNamesAreFoundByTheFirstNameThatContainsThem) {
    ASSERT_TRUE(open(std::string(kHead) +
                     "<Settings>"
                     "<SourceSettings Source='DVD'><PictureImageColorHue Value='1'/></SourceSettings>"
                     "<SourceSettings Source='TV'><PictureImageColorHue Value='2'/></SourceSettings>"
                     "<SourceSettings Source='SAT'><PictureImageColorHue Value='3'/></SourceSettings>"
                     "<SourceSettings Source='XYZ'><PictureImageColorHue Value='4'/></SourceSettings>"
                     "<SourceSettings><PictureImageColorHue Value='5'/></SourceSettings>"
                     "<SourceSettings Source='6-CH'><PictureImageColorHue Value='6'/></SourceSettings>"
                     "</Settings>"));
    // DVD, TV and SAT reach DVD1, TV1 and SAT1, whose names differ: nothing read.
    for (int s = 0; s < 17; ++s)
        EXPECT_EQ(valueOf(doc_, s, VideoSetting::PictureImageColorHue), s == 2 ? 6 : 50) << s;
    // Of the six elements, two raise the invalid-source message, and only 6-CH (index 2) changes a
    // value. All other hues keep the default of 50.
    EXPECT_EQ(texts(), (std::vector<std::string>(2, CPellivarDoc::kInvalidSourceText)));
    for (const auto& a : prompt_.asks()) EXPECT_EQ(a.caption, "XML - Load Failed");
}

TEST_F(SettingsDocument, AChildWithoutValueStopsItsElement) {
    ASSERT_TRUE(open(std::string(kHead) +
                     "<Settings><SourceSettings Source='CD'>"
                     "<PictureImageColorContrast Value='10'/><InputCustomHorzSize/><FrameLock Value='0'/>"
                     "<PictureMotionThreshold Value='99'/></SourceSettings>"
                     "<SourceSettings Source='AUX'><PictureImageColorContrast/><PictureImageColorHue Value='1'/>"
                     "</SourceSettings></Settings>"));
    // Children are handled in the document's key order rather than file order, and the first child
    // without a Value ends the element.
    EXPECT_EQ(valueOf(doc_, 0, VideoSetting::PictureImageColorContrast), 10);
    // Missing Value: 0, then the range check (1-1920) gives the default.
    EXPECT_EQ(valueOf(doc_, 0, VideoSetting::InputCustomHorzSize), 1920);
    // FrameLock keeps its default of 1.
    EXPECT_EQ(valueOf(doc_, 0, VideoSetting::FrameLock), 1);               // after it: not read
    EXPECT_EQ(valueOf(doc_, 0, VideoSetting::PictureMotionThreshold), 4);  // before it, but out of range
    // The AUX contrast child has no Value, which gives 0, and 0 lies inside the contrast range.
    EXPECT_EQ(valueOf(doc_, 9, VideoSetting::PictureImageColorContrast), 0);  // 0 is in range
    // Hue follows contrast in the key order, so its Value='1' is never reached.
    EXPECT_EQ(valueOf(doc_, 9, VideoSetting::PictureImageColorHue), 50);
}

TEST_F(SettingsDocument, GammaCurvesByValWithDamagedOnesFallingBackToTheDefault) {
    // Every curve starts as a five-point list that differs from the default, so a reset to
    // CGammaList() can be seen.
    auto& curves = doc_.GetGammaLists();
    for (auto& c : curves) c.SetPoints({{0, 5}, {10, 15}, {20, 25}, {30, 35}, {1023, 1000}});
    const auto kept = curves[0];
    ASSERT_TRUE(open(std::string(kHead) +
                     "<Settings>"
                     "<GammaCurve Count='5' Version='1001'><Point X='1' Y='1'/></GammaCurve>"   // no Val
                     "<GammaCurve Count='5' Version='1001' Val='7'><Point X='1' Y='1'/></GammaCurve>"
                     "<GammaCurve Count='5' Val='1'><Point X='0' Y='0'/><Point X='250' Y='100'/>"
                     "<Point X='500' Y='300'/><Point X='750' Y='600'/><Point X='1000' Y='1000'/></GammaCurve>"
                     "<GammaCurve Count='3' Version='1001' Val='2'><Point X='0' Y='0'/><Point X='9' Y='9'/>"
                     "<Point X='1023' Y='1023'/></GammaCurve>"
                     "<GammaCurve Version='1001' Val='3'/>"
                     "<GammaCurve Count='5' Version='1001' Val='0'><Point X='0' Y='0'/><Point X='1' Y='1'/>"
                     "<Point X='2' Y='2'/><Point X='3' Y='1024'/><Point X='4' Y='4'/></GammaCurve>"
                     "</Settings>"));
    // The curve without a Version attribute comes back with each coordinate multiplied by 1023 and
    // divided by 1000, dropping the fraction. For example, 750 gives 767.25, stored as 767, and Y
    // 600 gives 613.8, stored as 613.
    EXPECT_EQ(curves[1].Points(), (std::vector<CGammaPoint>{{0, 0}, {255, 102}, {511, 306}, {767, 613}, {1023, 1023}}));
    // Curve 2 (three points), curve 3 (no points) and curve 0 (a Y of 1024) all load as the
    // default.
    EXPECT_EQ(curves[2], CGammaList());
    EXPECT_EQ(curves[3], CGammaList());
    EXPECT_EQ(curves[0], CGammaList());
    EXPECT_NE(kept, CGammaList());
    // Five messages appear: the curve without Val, the one with Val='7', and the three damaged
    // curves.
    EXPECT_EQ(texts(), (std::vector<std::string>(5, CPellivarDoc::kGammaFailedText)));
}

// Points out of order (x falling back, or two at one x) make no curve
// through its points: such a curve is damaged, and loads as the default.
TEST_F(SettingsDocument, GammaCurvesWithXOutOfOrderLoadAsTheDefault) {
    auto& curves = doc_.GetGammaLists();
    for (auto& c : curves) c.SetPoints({{0, 5}, {10, 15}, {20, 25}, {30, 35}, {1023, 1000}});
    // The file never names curve 3, so it must keep its points rather than take the default.
    const auto kept = curves[3];
    ASSERT_TRUE(open(std::string(kHead) +
                     "<Settings>"
                     "<GammaCurve Count='5' Version='1001' Val='0'><Point X='0' Y='0'/><Point X='500' Y='500'/>"
                     "<Point X='250' Y='250'/><Point X='750' Y='750'/><Point X='1023' Y='1023'/></GammaCurve>"
                     "<GammaCurve Count='5' Version='1001' Val='1'><Point X='0' Y='0'/><Point X='250' Y='250'/>"
                     "<Point X='250' Y='400'/><Point X='750' Y='750'/><Point X='1023' Y='1023'/></GammaCurve>"
                     "<GammaCurve Count='5' Version='1001' Val='2'><Point X='1023' Y='1023'/><Point X='750' Y='750'/>"
                     "<Point X='500' Y='500'/><Point X='250' Y='250'/><Point X='0' Y='0'/></GammaCurve>"
                     "</Settings>"));
    EXPECT_EQ(curves[0], CGammaList());
    EXPECT_EQ(curves[1], CGammaList());
    EXPECT_EQ(curves[2], CGammaList());
    EXPECT_EQ(curves[3], kept);
    // One message is shown for each of the three curves with out-of-order x values.
    EXPECT_EQ(texts(), (std::vector<std::string>(3, CPellivarDoc::kGammaFailedText)));
}

TEST_F(SettingsDocument, TheRootMustBeTheThirdNode) {
    // doc_ and expected start identical and doc_ is marked modified, so each failed open below can
    // be shown to change neither contents nor flag.
    fill(doc_);
    platform::ScriptedUserPrompt quiet;
    CPellivarDoc expected(nullptr, &quiet);
    fill(expected);
    doc_.SetModifiedFlag();
    const std::string body = "<Settings Version='1.31'><SourceSettings Source='CD'><FrameLock Value='0'/>"
                             "</SourceSettings></Settings>";
    // Four cases fail: a declaration without a comment, no prologue at all, a root not named
    // Settings, and a root that is the fourth node.
    EXPECT_FALSE(open("<?xml version='1.1'?>" + body));
    EXPECT_FALSE(open(body));
    EXPECT_FALSE(open(std::string(kHead) + "<Setting><SourceSettings Source='CD'/></Setting>"));
    EXPECT_FALSE(open(std::string(kHead) + "<!--two comments-->" + body));
    expectSameContents(expected, doc_);
    EXPECT_TRUE(doc_.IsModified());
    // Each failed open shows the no-root message once.
    EXPECT_EQ(texts(), (std::vector<std::string>(4, CPellivarDoc::kNoRootText)));
    // Any declaration or comment texts are accepted in the first two places.
    EXPECT_TRUE(open("<!--a--><!--b-->" + body));
    // The accepted file really applied its FrameLock value.
    EXPECT_EQ(valueOf(doc_, 0, VideoSetting::FrameLock), 0);
}

// Older binary files from data/make_old_format.py (struct.pack('<358i')).
std::vector<std::uint8_t> fixture(const char* name) {
    // PELLIVAR_TEST_DATA is a compile-time path to the test data folder. The bytes are returned
    // unchanged for the archive reader.
    const std::string text = readText(fs::path(PELLIVAR_TEST_DATA) / name);
    return {text.begin(), text.end()};
}

TEST_F(SettingsDocument, AnOlderFileLoadsItsTenSourcesAndIsConvertedOnYes) {
    fill(doc_);
    platform::ScriptedUserPrompt quiet;
    CPellivarDoc before(nullptr, &quiet);
    fill(before);
    const fs::path path = dir_ / "old.kvx";
    fs::copy_file(fs::path(PELLIVAR_TEST_DATA) / "old_format.bin", path);
    // The answers are consumed in order: IDOK for the older-format notice, then IDNO for the
    // conversion question.
    prompt_.answers({platform::IDOK, platform::IDNO});
    ASSERT_TRUE(doc_.OnOpenDocument(path.string()));
    EXPECT_EQ(texts(), (std::vector<std::string>{CPellivarDoc::kDeprecatedLoadText, CPellivarDoc::kConvertText}));
    EXPECT_EQ(prompt_.asks()[1].caption, "Please Confirm");
    EXPECT_EQ(prompt_.asks()[1].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    // 358 four-byte integers make 1432 bytes, so answering No leaves the file exactly as it was
    // copied.
    EXPECT_EQ(fs::file_size(path), 1432u);  // No: the file stays as it was

    std::ifstream expected(fs::path(PELLIVAR_TEST_DATA) / "old_format_expected.txt");
    int source = 0, value = 0, lines = 0;
    std::string prefix;
    // Each line of the expected file is a source index, a command prefix and a value. The setting
    // is found by its command prefix, not by its position.
    while (expected >> source >> prefix >> value) {
        ++lines;
        SubscribedInt* v = nullptr;
        for (SubscribedInt* candidate : doc_.GetSourceSettings(source).List())
            if (candidate->Command().Prefix() == prefix) v = candidate;
        ASSERT_NE(v, nullptr) << prefix;
        EXPECT_EQ(v->Value(), value) << source << " " << prefix;
    }
    // 320 lines make ten sources of 32 settings each, which is the 36 keys minus the four settings
    // kept below.
    EXPECT_EQ(lines, 320);
    // Not in the older form: kept.
    for (int s = 0; s < 17; ++s) {
        for (VideoSetting kept : {VideoSetting::PictureInputOffset, VideoSetting::GammaCurveSelection,
                                  VideoSetting::GammaCurveExponent, VideoSetting::FrameLock})
            EXPECT_EQ(valueOf(doc_, s, kept), valueOf(before, s, kept));
        // Sources 10 to 16 lie outside the ten in the older file, so they keep their filled sample
        // values.
        if (s >= 10) {
            for (int i = 0; i < kVideoSettingCount; ++i)
                EXPECT_EQ(valueOf(doc_, s, static_cast<VideoSetting>(i)), sample(s, i));
        }
    }
    // The pixel rate set by fill() is unchanged, so the older file leaves the output resolution
    // alone.
    EXPECT_EQ(doc_.GetOutputResolution().PixelRate(), 74250000);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(doc_.GetGammaLists()[static_cast<std::size_t>(c)], before.GetGammaLists()[static_cast<std::size_t>(c)]);

    // Yes: the same path becomes a settings document with all 17 sources.
    prompt_.answers({platform::IDOK, platform::IDYES});
    // Opening the same path again and answering Yes rewrites it as an XML settings file.
    ASSERT_TRUE(doc_.OnOpenDocument(path.string()));
    EXPECT_EQ(readText(path).substr(0, 5), "<?xml");
    CPellivarDoc converted(nullptr, &quiet);
    // A fresh document reads the converted file back, and its contents must equal doc_'s,
    // including sources 10 to 16.
    ASSERT_TRUE(converted.OnOpenDocument(path.string()));
    expectSameContents(doc_, converted);
    // The quiet prompt is shared by before and converted, and neither may show a message.
    EXPECT_EQ(quiet.askCount(), 0u);
}

TEST_F(SettingsDocument, AFileThatIsNeitherFormFailsWithoutTheConversionQuestion) {
    fill(doc_);
    platform::ScriptedUserPrompt quiet;
    CPellivarDoc before(nullptr, &quiet);
    fill(before);
    // One byte short, one byte long, a damaged document, and empty.
    const std::string damaged = doc_.XmlText().substr(0, 20000);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"short.kvx", readText(fs::path(PELLIVAR_TEST_DATA) / "old_format_short.bin")},
        {"long.kvx", readText(fs::path(PELLIVAR_TEST_DATA) / "old_format_long.bin")},
        {"damaged.kvx", damaged},
        {"empty.kvx", ""}};
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        writeText(dir_ / name, content);
        // Each file fails, and the content check after it shows the failed open never rewrote it.
        EXPECT_FALSE(doc_.OnOpenDocument((dir_ / name).string()));
        EXPECT_EQ(readText(dir_ / name), content);
    }
    const auto t = texts();
    // Each of the four files gives two messages: the older-format notice, then not-old-format,
    // with no conversion question.
    ASSERT_EQ(t.size(), 8u);
    for (std::size_t i = 0; i < t.size(); i += 2) {
        EXPECT_EQ(t[i], CPellivarDoc::kDeprecatedLoadText);
        EXPECT_EQ(t[i + 1], CPellivarDoc::kNotOldFormatText);
    }
    expectSameContents(before, doc_);
    // A short input makes LoadOldFormat throw, and the full fixture loads without error.
    EXPECT_THROW(doc_.LoadOldFormat(fixture("old_format_short.bin")), platform::ArchiveException);
    EXPECT_NO_THROW(doc_.LoadOldFormat(fixture("old_format.bin")));
    platform::ArchiveWriter w;
    // Both calls throw on an ArchiveWriter, so nothing in the older form can be stored.
    EXPECT_THROW(doc_.StoreOldFormat(w), platform::ArchiveException);
    EXPECT_THROW(doc_.Serialize(w), platform::ArchiveException);
    const auto old = fixture("old_format.bin");
    platform::ArchiveReader whole(old);
    // Serialize on a reader consumes the whole fixture, leaving the reader at its end.
    EXPECT_NO_THROW(doc_.Serialize(whole));
    EXPECT_TRUE(whole.atEnd());
    platform::ArchiveReader rest(old);
    // After skipping 4 bytes, 1428 remain, too few for a full record, so Serialize throws.
    rest.skip(4);
    EXPECT_THROW(doc_.Serialize(rest), platform::ArchiveException);
}

TEST_F(SettingsDocument, FailedSavesAndOpensSayWhyAndChangeNothing) {
    fill(doc_);
    doc_.SetModifiedFlag();
    // Saving into a folder that does not exist fails and leaves the document marked modified.
    EXPECT_FALSE(doc_.OnSaveDocument((dir_ / "no-such-folder" / "x.kvx").string()));
    EXPECT_TRUE(doc_.IsModified());
    // The target is a folder with something in it: the rename fails, the
    // folder and what it holds stay, and no temporary file is left.
    fs::create_directory(dir_ / "taken.kvx");
    writeText(dir_ / "taken.kvx" / "inside", "keep");
    EXPECT_FALSE(doc_.OnSaveDocument((dir_ / "taken.kvx").string()));
    EXPECT_EQ(readText(dir_ / "taken.kvx" / "inside"), "keep");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    // Only the taken.kvx folder may remain in dir_.
    EXPECT_EQ(entries, 1);
    auto asks = prompt_.asks();
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].caption, CPellivarDoc::kSaveFailedCaption);
    // The first failure message carries the system's error text, and the second says the target
    // was left unchanged.
    EXPECT_NE(asks[0].text.find("No such file or directory"), std::string::npos) << asks[0].text;
    EXPECT_NE(asks[1].text.find("The file was not changed"), std::string::npos) << asks[1].text;

    // A missing file gives a could-not-be-opened message, while a folder path gets as far as the
    // XML load and fails there.
    EXPECT_FALSE(doc_.OnOpenDocument((dir_ / "missing.kvx").string()));
    EXPECT_FALSE(doc_.OnOpenDocument((dir_ / "taken.kvx").string()));
    asks = prompt_.asks();
    ASSERT_EQ(asks.size(), 4u);
    EXPECT_NE(asks[2].text.find("could not be opened"), std::string::npos);
    EXPECT_EQ(asks[3].caption, "XML - Load Failed");
    // Neither failed open touched the modified flag set at the start of the test.
    EXPECT_TRUE(doc_.IsModified());
}

// The defaults document as written by an independent writer
// (fuzz/make_seeds.py, from the documented example: TinyXML's "<X />" form,
// the comment, all 17 sources): read over a filled document, it brings
// every value and curve back to its default, and writing the defaults
// gives the same elements and values.
TEST_F(SettingsDocument, AnIndependentlyWrittenDefaultsFileReadsAsTheDefaults) {
    fill(doc_);
    const std::string path = std::string(PELLIVAR_TEST_DATA) + "/../fuzz/kvx/defaults.kvx";
    // The defaults file holds every value, so all of the filled contents are replaced and no
    // prompt is shown.
    ASSERT_TRUE(doc_.OnOpenDocument(path));
    EXPECT_EQ(prompt_.askCount(), 0u);
    platform::ScriptedUserPrompt quiet;
    // A document that is never filled holds the defaults to compare against.
    const CPellivarDoc defaults(nullptr, &quiet);
    expectSameContents(defaults, doc_);

    tinyxml2::XMLDocument theirs, ours;
    ASSERT_EQ(theirs.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(ours.Parse(defaults.XmlText().c_str()), tinyxml2::XML_SUCCESS);
    // Both root elements are printed in compact form, so whitespace does not count, and the
    // prologues are outside the comparison.
    tinyxml2::XMLPrinter a(nullptr, true), b(nullptr, true);
    theirs.RootElement()->Accept(&a);
    ours.RootElement()->Accept(&b);
    EXPECT_STREQ(a.CStr(), b.CStr());
}

TEST_F(SettingsDocument, SourcesAreBoundToTheirChannels) {
    // A new document starts on source 5, and the call without an argument returns that source's
    // settings.
    EXPECT_EQ(doc_.CurrentSource(), 5);
    EXPECT_EQ(&doc_.GetSourceSettings(), &doc_.GetSourceSettings(5));
    doc_.SetCurrentSource(16);
    // -1 selects the current source.
    EXPECT_EQ(&doc_.GetSourceSettings(-1), &doc_.GetSourceSettings(16));
    doc_.SetCurrentSource(17);
    // Asking for 17 leaves the current source at 16, the value set just before.
    EXPECT_EQ(doc_.CurrentSource(), 16);
    // The contrast setting of source 12 builds its query string from that source's channel.
    EXPECT_EQ(doc_.GetSourceSettings(12).Value(VideoSetting::PictureImageColorContrast).Command().BuildQuery(), "fc?f");
}

}  // namespace
}  // namespace pellivar
