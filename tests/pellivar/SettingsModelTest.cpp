// The settings model: validation, commands, reply updates and the document
// binding, without a port.

#include "pellivar/CLiveVideoSettings.h"
#include "pellivar/CSItemVector.h"
#include "pellivar/CustomOutputResolutionSettings.h"
#include "pellivar/Poster.h"
#include "pellivar/ReadBack.h"
#include "pellivar/TiXmlINT.h"
#include "tests/support/RecordingLink.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <set>

namespace pellivar {
namespace {

using testsupport::RecordingLink;

// Counts change notifications, so a test can tell a set that notifies from one that stays silent.
class CountingObserver final : public ValueObserver {
public:
    void OnValueChanged() override { ++count; }
    int count = 0;
};

TEST(SubscribedInt, OutOfRangeFallsBackToTheDefaultNotTheBound) {
    CLiveVideoSettings s;
    // Sets the raw value, then returns what Validate() yields for it.
    auto validated = [&](VideoSetting which, int v) {
        s.Value(which).SetValue(v);
        return s.Value(which).Validate();
    };
    // Motion threshold: 15 is kept, but 16 falls back to 4, the default, not to the upper bound
    // 15.
    EXPECT_EQ(validated(VideoSetting::PictureMotionThreshold, 16), 4);
    EXPECT_EQ(validated(VideoSetting::PictureMotionThreshold, 15), 15);
    // Gamma: 25 is the lowest value kept; 24 goes to the default 100, not up to 25.
    EXPECT_EQ(validated(VideoSetting::GammaCurveExponent, 24), 100);
    EXPECT_EQ(validated(VideoSetting::GammaCurveExponent, 25), 25);
    EXPECT_EQ(validated(VideoSetting::GammaCurveExponent, 400), 400);
    EXPECT_EQ(validated(VideoSetting::InputCustomHorzSize, 0), 1920);
    // Contrast: -1 and 101 both give the default 50, whichever side of the range they fall on.
    EXPECT_EQ(validated(VideoSetting::PictureImageColorContrast, -1), 50);
    EXPECT_EQ(validated(VideoSetting::PictureImageColorContrast, 101), 50);

    // The output timing is unranged: anything goes.
    CustomOutputResolutionSettings r;
    auto& h = r.Value(CustomOutputResolutionSettings::TotalHSize);
    h.SetValue(-7);
    // An unranged value comes back from Validate() unchanged, even when negative or INT_MAX.
    EXPECT_EQ(h.Validate(), -7);
    h.SetValue(2147483647);
    EXPECT_EQ(h.Validate(), 2147483647);
}

TEST(SubscribedInt, ADirectSetNeitherValidatesNorNotifiesNorSends) {
    RecordingLink link;
    CLiveVideoSettings s(&link);
    // The source is set, so a send would have a channel; the empty `sent` list then shows SetValue
    // does not send.
    s.SetSource(0);
    CountingObserver o;
    auto& m = s.Value(VideoSetting::PictureMotionThreshold);
    m.AddObserver(&o);
    m.SetValue(99);
    EXPECT_EQ(m.Value(), 99);
    EXPECT_EQ(o.count, 0);
    EXPECT_TRUE(link.sent.empty());
    *m.ValuePtr() = 3;
    EXPECT_EQ(m.Value(), 3);
}

// Every entry keeps minimum <= default <= maximum, and all 36 keys and all 36 prefixes are
// distinct.
TEST(CLiveVideoSettings, TheTableIsComplete) {
    std::set<std::string> keys, prefixes;
    for (const auto& info : kVideoSettings) {
        keys.insert(info.xmlKey);
        prefixes.insert(info.prefix);
        EXPECT_LE(info.minimum, info.def) << info.xmlKey;
        EXPECT_LE(info.def, info.maximum) << info.xmlKey;
    }
    EXPECT_EQ(keys.size(), 36u);
    EXPECT_EQ(prefixes.size(), 36u);
    EXPECT_EQ(Info(VideoSetting::PictureInputOffset).prefix, std::string("fT"));
    EXPECT_EQ(Info(VideoSetting::PictureSamplingPhase).prefix, std::string("fP"));
    EXPECT_EQ(SourceNames::name(12), std::string("DVD4"));
    // Any index outside the name list, above (17) or below (-1), names as "SL_ERROR".
    EXPECT_EQ(SourceNames::name(17), std::string("SL_ERROR"));
    EXPECT_EQ(SourceNames::name(-1), std::string("SL_ERROR"));
    EXPECT_EQ(SourceNames::find("SAT2"), 16);
    // find needs the whole name: "SAT" is not a prefix match for "SAT1" or "SAT2" and gives -1.
    EXPECT_EQ(SourceNames::find("SAT"), -1);
}

TEST(CLiveVideoSettings, QueriesAndSetsGoOutInListOrderOnTheSourcesChannel) {
    RecordingLink link;
    CLiveVideoSettings s(&link);
    s.SetSource(12);
    s.QueryAll();
    ASSERT_EQ(link.sent.size(), 36u);
    // A query is prefix, '?', the source's channel character and a newline; source 12 goes out on
    // channel 'f'.
    EXPECT_EQ(link.sent[0], "fS?f\n");
    EXPECT_EQ(link.sent[2], "fc?f\n");
    // The sampling phase comes before the input offset in the value list.
    EXPECT_EQ(link.sent[15], "fP?f\n");
    EXPECT_EQ(link.sent[16], "fT?f\n");
    EXPECT_EQ(link.sent[35], "fi?f\n");

    link.sent.clear();
    s.SetAll();
    ASSERT_EQ(link.sent.size(), 36u);
    // A set is prefix, 's', channel, then the current value; before any change these are the table
    // defaults (contrast 50, entry 18 1920).
    EXPECT_EQ(link.sent[2], "fcsf50\n");
    EXPECT_EQ(link.sent[18], "fosf1920\n");
}

// A source's values take what the unit confirmed through a read-back, on
// their own channel; a reply alone, asked for or not, changes none of them.
TEST(CLiveVideoSettings, AValueTakesOnlyWhatAReadBackConfirmedOnItsChannel) {
    RecordingLink link;
    CLiveVideoSettings dvd4(&link), cd(&link);
    dvd4.SetSource(12);
    cd.SetSource(3);
    cd.SetSource(0);
    EXPECT_EQ(link.list->size(), 0u);
    CountingObserver o;
    SubscribedInt& contrast = dvd4.Value(VideoSetting::PictureImageColorContrast);
    contrast.AddObserver(&o);
    // A matching reply that nobody asked for changes neither the value nor the observer count.
    link.list->Dispatch("fcf35");
    // Replies reach values only through the poster, so each check follows a drain.
    link.poster.drain();
    EXPECT_EQ(contrast.Value(), 50);
    EXPECT_EQ(o.count, 0);

    ReadBack check(link);
    check.AddQuery("DVD4 contrast", contrast);
    check.AddQuery("CD motion", cd.Value(VideoSetting::PictureMotionThreshold));
    check.AddQuery("CD contrast", cd.Value(VideoSetting::PictureImageColorContrast));
    // The count is values queued, not lines sent: three values, however many queries each needs.
    EXPECT_EQ(check.QueueQueries(), 3u);
    for (const char* reply : {"fcf35", "fcf35", "fm016", "fm016", "fc022", "fc122"}) link.list->Dispatch(reply);
    link.poster.drain();
    EXPECT_EQ(contrast.Value(), 50);  // nothing before the round's end
    // "fc122" answers no query, and CD's contrast came once of twice: the
    // line loses bytes, so each value needs three answers alike, and is
    // asked once more than it still lacks.
    EXPECT_TRUE(check.Settle());
    // All three values are still outstanding. DVD4 contrast and CD motion each have two matching
    // answers, and CD contrast has one.
    EXPECT_EQ(check.Outstanding(), 3u);
    EXPECT_EQ(contrast.Value(), 50);
    EXPECT_EQ(o.count, 0);
    link.sent.clear();
    EXPECT_EQ(check.QueueQueries(), 3u);
    // This traces the rule above. DVD4 contrast and CD motion each lack 1 answer, so each is asked
    // 2 times. CD contrast lacks 2, so it is asked 3 times, for 7 lines.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fc?f\n", "fc?f\n", "fm?0\n", "fm?0\n", "fc?0\n", "fc?0\n", "fc?0\n"}));
    // These replies give each value its third matching answer, so nothing stays outstanding and
    // Settle() returns false.
    for (const char* reply : {"fcf35", "fm016", "fc022", "fc022"}) link.list->Dispatch(reply);
    link.poster.drain();
    EXPECT_FALSE(check.Settle());
    EXPECT_EQ(contrast.Value(), 35);
    // The confirmed change notifies exactly once.
    EXPECT_EQ(o.count, 1);
    // 16 was confirmed three times, yet it still goes through validation when applied.
    EXPECT_EQ(cd.Value(VideoSetting::PictureMotionThreshold).Value(), 4);  // out of range: the default
    EXPECT_EQ(cd.Value(VideoSetting::PictureImageColorContrast).Value(), 22);
}

TEST(CustomOutputResolutionSettings, ChannelsDefaultsAndStandardFormats) {
    RecordingLink link;
    CustomOutputResolutionSettings r(&link);
    r.SubscribeReplies();
    // Field order and reply-key order differ: fields 1 and 2 answer to '2' and '1'.
    const char expectedKeys[] = {'0', '2', '1', '3', '4', '5', '6', '7', '8', '9', 'c'};
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f) {
        auto& v = r.Value(static_cast<CustomOutputResolutionSettings::Field>(f));
        EXPECT_EQ(v.Command().ReplyKey(), std::string("fU") + expectedKeys[f]);
        EXPECT_FALSE(v.IsRanged());
    }
    // The defaults differ from any real format; the pixel rate starts at 5000000.
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::TotalHSize).Value(), 5);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::BlankF1Size).Value(), 4);
    EXPECT_EQ(r.PixelRate(), 5000000);

    // Here, unlike the source settings, a subscribed reply sets the value directly, negative
    // numbers included ("fUc-5" gives -5).
    link.list->Dispatch("fUc-5");
    link.list->Dispatch("fU02200");
    link.poster.drain();
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::OffsetF1F2).Value(), -5);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::TotalHSize).Value(), 2200);

    // 1080p60: column k of the row is int k.
    CountingObserver o;
    r.Value(CustomOutputResolutionSettings::TotalHSize).AddObserver(&o);
    // The row has 13 columns for 11 fields plus the pixel rate, which is the last column.
    r.LoadFormat({0, 1920, 2200, 88, 132, 1080, 1125, 4, 9, 45, 1080, 0, 148500000});
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::ActiveHSize).Value(), 1920);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::TotalHSize).Value(), 2200);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::HSyncStart).Value(), 88);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::HSyncEnd).Value(), 132);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::ActiveVSize).Value(), 1080);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::TotalVSize).Value(), 1125);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::VSyncStart).Value(), 4);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::VSyncEnd).Value(), 9);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::BlankF1Size).Value(), 45);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::ActiveF1Size).Value(), 1080);
    EXPECT_EQ(r.Value(CustomOutputResolutionSettings::OffsetF1F2).Value(), 0);
    EXPECT_EQ(r.PixelRate(), 148500000);
    // TotalHSize already held 2200 from the reply above, so its value did not change here.
    EXPECT_EQ(o.count, 0);
}

// --- the document binding -------------------------------------------------

std::string toXml(const TiXmlContainer& c) {
    // Makes the container's element the document root and prints the whole document to a string.
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(c.ToXml(doc));
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

const tinyxml2::XMLElement* parse(tinyxml2::XMLDocument& doc, const char* xml) {
    // Parse failure is reported through gtest; the root is returned either way.
    EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
    return doc.RootElement();
}

TEST(SettingsXml, ASourceWritesItsKeysInDocumentOrder) {
    CLiveVideoSettings s;
    s.SetSource(1);
    s.Value(VideoSetting::PictureImageColorHue).SetValue(61);
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* e = s.ToXml(doc);
    doc.InsertEndChild(e);
    EXPECT_STREQ(e->Name(), "SourceSettings");
    // The Source attribute carries the source's name, here index 1.
    EXPECT_STREQ(e->Attribute("Source"), "2-CH");
    std::vector<std::string> names;
    for (auto* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) names.push_back(c->Name());
    ASSERT_EQ(names.size(), 36u);
    // Child elements follow the table order, one per entry, each holding its number in a "Value"
    // attribute.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kVideoSettings[i].xmlKey);
    EXPECT_EQ(names[15], "PictureInputOffset");
    EXPECT_EQ(names[16], "PictureSamplingPhase");
    EXPECT_EQ(e->FirstChildElement("PictureImageColorHue")->IntAttribute("Value"), 61);
    EXPECT_EQ(e->FirstChildElement("InputCustomHorzSize")->IntAttribute("Value"), 1920);
}

TEST(SettingsXml, RoundTripsEveryValue) {
    CLiveVideoSettings a, b;
    a.SetSource(7);
    b.SetSource(7);
    for (int i = 0; i < kVideoSettingCount; ++i) {
        const auto& info = kVideoSettings[static_cast<std::size_t>(i)];
        // Alternating maximum and maximum-1 makes most values differ from their defaults, so a
        // read that kept defaults would fail.
        a.Value(static_cast<VideoSetting>(i)).SetValue(info.maximum - (i % 2));
    }
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(a.ToXml(doc));
    // FromXml returns true only when every key it met had a value.
    ASSERT_TRUE(b.FromXml(*doc.RootElement()));
    for (int i = 0; i < kVideoSettingCount; ++i)
        EXPECT_EQ(b.Value(static_cast<VideoSetting>(i)).Value(), a.Value(static_cast<VideoSetting>(i)).Value());

    CustomOutputResolutionSettings r1, r2;
    r1.Value(CustomOutputResolutionSettings::OffsetF1F2).SetValue(-2);
    r1.SetPixelRate(74250000);
    tinyxml2::XMLDocument doc2;
    doc2.InsertEndChild(r1.ToXml(doc2));
    // The resolution element is the document's first text, with no attributes.
    EXPECT_EQ(toXml(r1).find("<CustomOutputResolutionSettings>"), 0u);
    ASSERT_TRUE(r2.FromXml(*doc2.RootElement()));
    EXPECT_EQ(r2.Value(CustomOutputResolutionSettings::OffsetF1F2).Value(), -2);
    EXPECT_EQ(r2.PixelRate(), 74250000);
}

TEST(SettingsXml, APartialSourceChangesOnlyItsKeys) {
    CLiveVideoSettings s;
    s.SetSource(5);
    s.Value(VideoSetting::PictureImageColorHue).SetValue(10);
    tinyxml2::XMLDocument doc;
    ASSERT_TRUE(s.FromXml(*parse(doc, R"(<SourceSettings Source="DVD1">
        <PictureImageColorContrast Value="12abc"/>
        <PictureMotionThreshold Value="16"/>
        <NotAKey Value="3"/>
    </SourceSettings>)")));
    // "12abc" reads as 12, the leading digits. The value 16 is validated to the default 4, and the
    // unknown key is skipped without stopping the read.
    EXPECT_EQ(s.Value(VideoSetting::PictureImageColorContrast).Value(), 12);  // atoi reading
    EXPECT_EQ(s.Value(VideoSetting::PictureMotionThreshold).Value(), 4);     // validated
    EXPECT_EQ(s.Value(VideoSetting::PictureImageColorHue).Value(), 10);      // untouched
}

// The Source attribute must match the current source's name exactly: "DVD" does not match "DVD1",
// and a missing attribute also reads nothing.
TEST(SettingsXml, AnotherSourcesNameReadsNothing) {
    CLiveVideoSettings s;
    s.SetSource(5);
    tinyxml2::XMLDocument doc;
    EXPECT_FALSE(s.FromXml(*parse(doc, R"(<SourceSettings Source="DVD"><PictureImageColorContrast Value="1"/></SourceSettings>)")));
    EXPECT_FALSE(s.FromXml(*parse(doc, R"(<SourceSettings><PictureImageColorContrast Value="1"/></SourceSettings>)")));
    EXPECT_EQ(s.Value(VideoSetting::PictureImageColorContrast).Value(), 50);
}

// A key without "Value" reads as 0 (then validated) and stops the reading:
// keys before it keep their new values, keys after it their old ones.
TEST(SettingsXml, AMissingValueStopsTheReading) {
    CLiveVideoSettings s;
    s.SetSource(0);
    tinyxml2::XMLDocument doc;
    EXPECT_FALSE(s.FromXml(*parse(doc, R"(<SourceSettings Source="CD">
        <PictureImageColorContrast Value="11"/>
        <PictureImageColorHue/>
        <InputCustomHorzSize/>
        <ScaleZoomSize Value="7"/>
    </SourceSettings>)")));
    EXPECT_EQ(s.Value(VideoSetting::PictureImageColorContrast).Value(), 11);
    // 0 lies inside the hue range, so it is kept as read.
    EXPECT_EQ(s.Value(VideoSetting::PictureImageColorHue).Value(), 0);
    EXPECT_EQ(s.Value(VideoSetting::InputCustomHorzSize).Value(), 1920);  // not reached
    // The 7 is never read, so the default stays.
    EXPECT_EQ(s.Value(VideoSetting::ScaleZoomSize).Value(), 100);

    // A ranged value whose range excludes 0 gets its default.
    CLiveVideoSettings t;
    t.SetSource(0);
    t.Value(VideoSetting::InputCustomHorzSize).SetValue(640);
    // The missing value reads as 0, which validates to the default 1920 and replaces the 640.
    EXPECT_FALSE(t.FromXml(*parse(doc, R"(<SourceSettings Source="CD"><InputCustomHorzSize/></SourceSettings>)")));
    EXPECT_EQ(t.Value(VideoSetting::InputCustomHorzSize).Value(), 1920);

    CustomOutputResolutionSettings r;
    // The pixel rate is unranged, so the missing value's 0 is stored as it is.
    EXPECT_FALSE(r.FromXml(*parse(doc, R"(<CustomOutputResolutionSettings><ResolutionPixelRate/></CustomOutputResolutionSettings>)")));
    EXPECT_EQ(r.PixelRate(), 0);
}

}  // namespace
}  // namespace pellivar
