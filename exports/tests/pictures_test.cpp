// Station pictures: the BMP files of the documentation and the Image tab's content.
#include <gtest/gtest.h>

#include <QImage>

#include "exports/messages.h"
#include "exports/pictures.h"
#include "online/binding.h"
#include "docs_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Each picture of the fixture has its own fill colour, so ExpectPictureAt can tell which one lies
// where.
QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  // A marked corner pixel shows that the picture is not flipped.
  image.setPixel(0, 0, qRgb(1, 2, 3));
  return image;
}

// SetUp writes one BMP per model into images_ and keeps a copy in pictures_ for pixel comparison;
// ZX-xxxx-x is the picture shown when a module's own is not found.
class StationPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("ZX-3140", Solid(200, 100, qRgb(220, 0, 0)));
    Save("ZX-1204", Solid(200, 100, qRgb(0, 200, 0)));
    // ZX-2204 is only 60 high, to show that a row takes the tallest picture's height.
    Save("ZX-2204", Solid(200, 60, qRgb(0, 0, 210)));
    Save("ZX-xxxx-x", Solid(30, 80, qRgb(240, 240, 0)));
  }
  void Save(const std::string& name, const QImage& image) {
    pictures_[name] = image;
    ASSERT_TRUE(image.save(QString::fromStdString((images_.path() / (name + ".bmp")).string()), "BMP"));
  }
  QImage Written(const std::string& name) const {
    return QImage(QString::fromStdString((out_.path() / name).string()), "BMP");
  }
  // Every pixel of the source picture is found at (x, y) of the composed one.
  void ExpectPictureAt(const QImage& composed, const std::string& source, int x, int y) const {
    const QImage& picture = pictures_.at(source);
    // Mismatches are counted over the whole picture rather than stopping at the first, so one
    // failure line reports them all.
    int wrong = 0;
    for (int py = 0; py < picture.height(); ++py) {
      for (int px = 0; px < picture.width(); ++px) {
        wrong += composed.pixel(x + px, y + py) != picture.pixel(px, py);
      }
    }
    EXPECT_EQ(wrong, 0) << source << " at " << x << "," << y;
  }

  test::TempFolder images_, out_;
  std::map<std::string, QImage> pictures_;
  test::DocsProject doc_;
};

TEST_F(StationPictures, WiderThanTheLimitWrapsIntoTwoFilesAndKeepsEveryPictureWhole) {
  // 200 + 200 fit the limit of 580, the third opens row 2. The last picture
  // is the shortest: the rows still take the tallest height.
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-2204"});
  // The name "prj node1_00.bmp" is a pattern: the files written are numbered from _01 on.
  const PictureFiles files = SaveStationPictures(out_.path(), "prj node1_00.bmp", 580, station, images_.path());
  ASSERT_TRUE(files.ok);
  ASSERT_EQ(files.names, (std::vector<std::string>{"prj node1_01.bmp", "prj node1_02.bmp"}));
  // A 420 x 120 picture at 3 bytes per pixel is 151200 bytes, each 1260-byte row already a
  // multiple of 4, plus the 54-byte BMP header: 151254.
  EXPECT_EQ(std::filesystem::file_size(out_.path() / "prj node1_01.bmp"), 151254u);

  const QImage first = Written("prj node1_01.bmp");
  const QImage second = Written("prj node1_02.bmp");
  // A margin of 10 on each side: 10 + 200 + 200 + 10 = 420 wide and 10 + 100 + 10 = 120 high; the
  // second row holds one picture, 220 wide.
  ASSERT_EQ(first.size(), QSize(420, 120));
  ASSERT_EQ(second.size(), QSize(220, 120));
  ExpectPictureAt(first, "ZX-3140", 10, 10);
  ExpectPictureAt(first, "ZX-1204", 210, 10);
  ExpectPictureAt(second, "ZX-2204", 10, 10);
  // White margins, and white below the shorter picture.
  EXPECT_EQ(first.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(first.pixel(415, 115), qRgb(255, 255, 255));
  // ZX-2204 covers y 10 to 69, so y 75 lies in the white below it.
  EXPECT_EQ(second.pixel(100, 75), qRgb(255, 255, 255));
}

TEST_F(StationPictures, WithoutALimitAllPicturesFormOneRow) {
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-2204"});
  // A limit of 0 wraps nothing: 10 + 3 x 200 + 10 = 620 wide, still 120 high.
  const std::vector<RgbImage> rows = ComposeStationPictures(station, images_.path(), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Width(), 620);
  EXPECT_EQ(rows[0].Height(), 120);
}

TEST_F(StationPictures, AMissingPictureIsLoggedAndReplacedByThePlaceholder) {
  test::RecordingLog log;
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {"IO_ZX-3204", "IO_ZX-1204"});
  const PictureFiles files = SaveStationPictures(out_.path(), "n_00.bmp", 580, station, images_.path());
  ASSERT_TRUE(files.ok);
  ASSERT_EQ(files.names.size(), 1u);
  const QImage row = Written("n_01.bmp");
  // The 30 wide placeholder takes the place of ZX-3204 between the two 200 wide pictures, and the
  // height stays that of the tallest.
  ASSERT_EQ(row.size(), QSize(200 + 30 + 200 + 20, 120));
  ExpectPictureAt(row, "ZX-3140", 10, 10);
  ExpectPictureAt(row, "ZX-xxxx-x", 210, 10);
  ExpectPictureAt(row, "ZX-1204", 240, 10);
  const auto lines = log.Matching(LogCategory::Error, "[Error Code: -1016] Cannot load module's graph image. ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ZX-3204.bmp"), std::string::npos);
}

TEST_F(StationPictures, AFolderThatCannotTakeTheFileFailsTheSave) {
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {});
  const PictureFiles files =
      SaveStationPictures(out_.path() / "no such folder", "n_00.bmp", 580, station, images_.path());
  EXPECT_FALSE(files.ok);
  // The adapter alone still gives one file, and the failure reports the first path tried, numbered
  // _01.
  EXPECT_EQ(files.failed_path, out_.path() / "no such folder" / "n_01.bmp");
}

// --- The Image tab ---

TEST(ImageView, AStationShowsItsPicturesOnOneBottomLineWithTotals) {
  test::DocsProject doc;
  // 40 + 10 + 45 mA; the power module adds 1500 mA to the adapter's 1500.
  AdapterNode& station = doc.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-5201", "IO_ZX-2204"}, "Line A", "10.0.0.1");
  ImageViewModel view(test::ProgramFolder() / "Image");
  // 1 means the content was rebuilt; the title is the station's name with its IP address in
  // brackets.
  ASSERT_EQ(view.RefreshView(&station, false, kViewUser), 1);
  const ImageViewContent& c = view.Content();
  EXPECT_EQ(c.title, "Line A (10.0.0.1)");
  EXPECT_FALSE(c.title_red);
  EXPECT_EQ(c.captions[1], "Total Current");
  EXPECT_EQ(c.values[1], "95 mA (Max. 3000 mA @ 5VDC)");
  EXPECT_EQ(c.captions[2], "Total Size");
  EXPECT_EQ(c.values[2], "Width: 70, Height: 99, Length: 81 (mm)");
  ASSERT_EQ(c.pictures.size(), 4u);
  // Pictures lie edge to edge from the left margin with all bottoms on one line and ids
  // consecutive from kPictureIdBase; the adapter has no strip text, each module its position from
  // 1.
  int x = ImageViewModel::kLeftMargin;
  for (size_t k = 0; k < c.pictures.size(); ++k) {
    const ViewPicture& p = c.pictures[k];
    EXPECT_EQ(p.id, kPictureIdBase + static_cast<int>(k));
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.top + p.image.Height(), ImageViewModel::kBottomLine);
    EXPECT_EQ(p.strip, k == 0 ? "" : std::to_string(k));
    x += p.image.Width();
  }
  // The third picture is the second module.
  EXPECT_EQ(view.PictureNode(kPictureIdBase + 2), station.Modules()[1].get());
  EXPECT_EQ(view.PictureNode(kPictureIdBase + 4), nullptr);
  // The same node again is not rebuilt unless forced.
  EXPECT_EQ(view.RefreshView(&station, false, kViewUser), 2);
  // A forced refresh in the product view rebuilds, and the title shows the adapter's model in
  // place of its name.
  EXPECT_EQ(view.RefreshView(&station, true, kViewProduct), 1);
  EXPECT_EQ(view.Content().title, "ZX-3140 (10.0.0.1)");
}

TEST(ImageView, AnAdapterWithoutModulesShowsItsCommunication) {
  test::DocsProject doc;
  AdapterNode& station = doc.AddStation("NA_ZX-3140", {}, "Spare", "10.0.0.7");
  ImageViewModel view(test::ProgramFolder() / "Image");
  ASSERT_EQ(view.RefreshView(&station, false, kViewUser), 1);
  const ImageViewContent& c = view.Content();
  EXPECT_EQ((std::vector<std::string>{c.captions[0], c.captions[1], c.captions[2]}),
            (std::vector<std::string>{"Description", "Specification", "Comm. Info"}));
  EXPECT_EQ(c.values[1], "");
  EXPECT_EQ(c.values[2], "IP Address: 10.0.0.7");
}

TEST(ImageView, AModuleShowsItsKeySpecAndALostStationItsOffPicture) {
  test::DocsProject doc;
  AdapterNode& station = doc.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  ModuleNode& module = *station.Modules()[0];
  bool lost = false;
  // The predicate answers whether an adapter has lost communication; lost is captured by
  // reference, so setting it later changes the answer.
  ImageViewModel view(test::ProgramFolder() / "Image", [&](const AdapterNode&) { return lost; });
  ASSERT_EQ(view.RefreshView(&module, false, kViewUser), 1);
  EXPECT_EQ(view.Content().captions[1], "Specification");
  EXPECT_EQ(view.Content().values[1], module.Def()->key_spec);
  EXPECT_EQ(view.Content().values[2], "Power Dissipation: Max. 40 mA @ 5.0Vdc");
  EXPECT_EQ(view.Content().pictures.at(0).strip, "1");

  // Monitored and without communication: the adapter's "-OFF" picture and a red title.
  SetMonitoring(station, true);
  lost = true;
  ASSERT_EQ(view.RefreshView(&station, true, kViewUser), 1);
  EXPECT_TRUE(view.Content().title_red);
  const std::optional<RgbImage> off = ReadBmp(test::ProgramFolder() / "Image" / "ZX-3140-OFF.bmp");
  const std::optional<RgbImage> on = ReadBmp(test::ProgramFolder() / "Image" / "ZX-3140.bmp");
  ASSERT_TRUE(off && on);
  const RgbImage& shown = view.Content().pictures.at(0).image;
  // One pass over the pixels checks that the shown picture equals the -OFF file and differs from
  // the normal one.
  bool equals_off = true, equals_on = true;
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      equals_off = equals_off && shown.At(x, y) == off->At(x, y);
      equals_on = equals_on && shown.At(x, y) == on->At(x, y);
    }
  }
  EXPECT_TRUE(equals_off);
  EXPECT_FALSE(equals_on);
  // Reset forgets the node and empties the pictures.
  view.Reset();
  EXPECT_EQ(view.ShownNode(), nullptr);
  EXPECT_TRUE(view.Content().pictures.empty());
}

}  // namespace
}  // namespace kestrion
