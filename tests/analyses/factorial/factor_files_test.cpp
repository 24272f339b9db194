// Every factorial program's factor files read back beside its own listing (the protocol case
// factor_files_listings, whose outputs the protocol test holds byte for byte): the squared
// cosines that a file's INER, POID and coordinates give are those the listing prints, for
// active and supplementary elements alike, and the weighted squares of the active elements'
// coordinates add up to the printed eigenvalues. A file that keeps its own arithmetic can be read by the next program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path expected(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "protocols" / "factor_files_listings" / "expected" / name;
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct Record {
  std::string id;
  double INER = 0, POID = 0;
  std::vector<double> F;
};

// A FACT file of nf factors: "(A4,5E15.8/(5E15.8))", empty lines between records passed over.
std::vector<Record> read_fact(const fs::path& p, int nf) {
  std::vector<std::string> lines;
  for (const std::string& l : lines_of(p))
    if (l.find_first_not_of(' ') != std::string::npos) lines.push_back(l);
  const size_t per = static_cast<size_t>((nf + 2 + 4) / 5);
  std::vector<Record> out;
  for (size_t k = 0; k + per <= lines.size(); k += per) {
    std::string text = lines[k];
    text.resize(79, ' ');
    text = text.substr(4);
    for (size_t m = 1; m < per; ++m) {
      std::string more = lines[k + m];
      more.resize(75, ' ');
      text += more;
    }
    Record r;
    r.id = lines[k].substr(0, 4);
    std::vector<double> v;
    for (int i = 0; i < nf + 2; ++i)
      v.push_back(std::strtod(text.substr(15 * i, 15).c_str(), nullptr));
    r.INER = v[0];
    r.POID = v[1];
    r.F.assign(v.begin() + 2, v.end());
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out(1);
  for (char x : s) {
    if (x == c)
      out.emplace_back();
    else
      out.back() += x;
  }
  return out;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// How the squared cosine comes from a record: POID F^2 / INER for every element whose INER
// is its weighted squared distance to the centre; F^2 for ANCOMP's variables (correlations).
enum class Cosine { WeightedOverInertia, Square };
// What the active elements' coordinates add up to: the eigenvalue as sum of POID F^2 over
// sum of POID, as sum of POID F^2, as sum of F^2, or nothing (approximated factors).
enum class Eigen { WeightedMean, WeightedSum, Sum, None };
// Where an element's line is: "   n!NAME!..." (the name second), "  NAME!..." (first), or
// AFMULT's rows, whose global point is the line before a rule (its partial points precede).
enum class Layout { Numbered, Named, GlobalBeforeRule };

struct FileCase {
  const char* listing;
  const char* file;
  int nf;
  const char* table;  // a text of the table's heading (or just before it)
  Cosine cosine;
  Layout layout;
  const char* eigen_after;  // a text before the duzeriram of the analysis ("" the first)
  Eigen eigen;
};

// The COR of each axis on an element's line: the four characters before the last four of the
// axis field (COR then CTR close every field).
std::vector<int> cosines_of(const std::vector<std::string>& fields, size_t first, int nf) {
  std::vector<int> out;
  for (int a = 0; a < nf; ++a) {
    const std::string& f = fields.at(first + static_cast<size_t>(a));
    out.push_back(f.size() >= 8 ? std::atoi(f.substr(f.size() - 8, 4).c_str()) : -1);
  }
  return out;
}

std::vector<double> eigenvalues(const std::vector<std::string>& lis, const std::string& after,
                                int nf) {
  size_t i = 0;
  if (!after.empty())
    while (i < lis.size() && lis[i].find(after) == std::string::npos) ++i;
  std::vector<double> out;
  for (; i < lis.size() && static_cast<int>(out.size()) < nf; ++i) {
    const auto f = split(lis[i], '!');
    if (f.size() > 3 && f[0] == " " && !trim(f[1]).empty() &&
        trim(f[1]).find_first_not_of("0123456789") == std::string::npos)
      out.push_back(std::strtod(f[2].c_str(), nullptr));
  }
  return out;
}

TEST(FactorFiles, CosinesAndEigenvaluesAgreeWithTheListing) {
  const FileCase cases[] = {
      {"ancorr.lis", "ancorr_rows.fac", 2, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"ancorr.lis", "ancorr_cols.fac", 2, " J1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"ancomp.lis", "ancomp_rows.fac", 2, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"ancomp.lis", "ancomp_cols.fac", 2, " J1 ", Cosine::Square, Layout::Numbered, "",
       Eigen::Sum},
      {"acppon.lis", "acppon_rows.fac", 2, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"acppon.lis", "acppon_cols.fac", 2, " J1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedSum},
      {"acmult.lis", "acmult_rows.fac", 2, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"acmult.lis", "acmult_cols.fac", 2, " J1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"acmspe.lis", "acmspe_rows.fac", 2, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"acmspe.lis", "acmspe_cols.fac", 2, " J1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"anadis.lis", "anadis_rows.fac", 3, " I1 ", Cosine::WeightedOverInertia, Layout::Numbered,
       "", Eigen::WeightedMean},
      {"afmult.lis", "afmult_rows.fac", 3, " IND!", Cosine::WeightedOverInertia,
       Layout::GlobalBeforeRule, "ANALYSE DE L ENSEMBLE", Eigen::WeightedMean},
      {"afmult.lis", "afmult_cols.fac", 3, " COL!", Cosine::WeightedOverInertia, Layout::Numbered,
       "ANALYSE DE L ENSEMBLE", Eigen::WeightedSum},
      {"kelma2.lis", "kelma2_rows.fac", 2, "FACTEURS APPROCHES SUR I", Cosine::WeightedOverInertia,
       Layout::Named, "ANALYSE DU TABLEAU GLOBAL", Eigen::WeightedMean},
      // The columns' and centres' factors are approximated: their squares add up to no
      // eigenvalue, but their cosines are the listing's.
      {"kelma2.lis", "kelma2_cols.fac", 2, "FACTEURS APPROCHES SUR J", Cosine::WeightedOverInertia,
       Layout::Named, "", Eigen::None},
      // The supplementary elements' files, and every set of AFMULT's points: rows with their
      // partial points, supplementary rows, category centres, columns and partial axes.
      {"ancorr_sup.lis", "ancorr_rowsup.fac", 2, "ISUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"ancorr_sup.lis", "ancorr_colsup.fac", 2, "JSUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"ancomp_sup.lis", "ancomp_rowsup.fac", 2, "ISUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"ancomp_sup.lis", "ancomp_colsup.fac", 2, "JSUP", Cosine::Square, Layout::Numbered, "",
       Eigen::None},
      {"acppon_sup.lis", "acppon_rowsup.fac", 2, "ISUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"acppon_sup.lis", "acppon_colsup.fac", 2, "JSUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"acmult_sup.lis", "acmult_rowsup.fac", 2, "ISUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"acmult_sup.lis", "acmult_colsup.fac", 2, "JSUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"acmspe_sup.lis", "acmspe_rowsup.fac", 2, "ISUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"acmspe_sup.lis", "acmspe_colsup.fac", 2, "JSUP", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"afmult_all.lis", "afmult_allrows.fac", 3, " IND!", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
      {"afmult_all.lis", "afmult_allcols.fac", 3, " COL!", Cosine::WeightedOverInertia,
       Layout::Numbered, "", Eigen::None},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const auto lis = lines_of(expected(c.listing));
    const auto recs = read_fact(expected(c.file), c.nf);
    ASSERT_FALSE(recs.empty());
    size_t i = 0;
    while (i < lis.size() && lis[i].find(c.table) == std::string::npos) ++i;
    ASSERT_LT(i, lis.size()) << c.table;
    for (const Record& r : recs) {
      SCOPED_TRACE(r.id);
      // The element's line, in the file's order.
      std::vector<int> printed;
      for (; i < lis.size() && printed.empty(); ++i) {
        const auto f = split(lis[i], '!');
        const size_t at = c.layout == Layout::Named ? 0 : 1;
        if (f.size() < at + 2 + static_cast<size_t>(c.nf)) continue;
        const bool named = c.layout == Layout::Named ? trim(f[0]) == trim(r.id) : f[1] == r.id;
        if (!named) continue;
        if (c.layout == Layout::GlobalBeforeRule &&
            (i + 1 >= lis.size() || lis[i + 1].rfind(" ----", 0) != 0))
          continue;
        printed = cosines_of(f, at + 2, c.nf);
      }
      ASSERT_FALSE(printed.empty()) << "no line in " << c.listing;
      for (int a = 0; a < c.nf; ++a) {
        const double f2 = r.F[static_cast<size_t>(a)] * r.F[static_cast<size_t>(a)];
        const double cos2 = c.cosine == Cosine::Square ? f2 : r.POID * f2 / r.INER;
        // Printed truncated to thousandths; the file's eight digits may cross a thousandth.
        EXPECT_NEAR(std::trunc(1000 * cos2 + 1e-9), printed[static_cast<size_t>(a)], 1.0)
            << "axis " << a + 1;
      }
    }
    if (c.eigen == Eigen::None) continue;
    const auto eig = eigenvalues(lis, c.eigen_after, c.nf);
    ASSERT_EQ(eig.size(), static_cast<size_t>(c.nf));
    double p = 0;
    for (const Record& r : recs) p += r.POID;
    for (int a = 0; a < c.nf; ++a) {
      double s = 0;
      for (const Record& r : recs) {
        const double f = r.F[static_cast<size_t>(a)];
        s += c.eigen == Eigen::Sum ? f * f : r.POID * f * f;
      }
      if (c.eigen == Eigen::WeightedMean) s /= p;
      const double want = eig[static_cast<size_t>(a)];
      EXPECT_NEAR(s, want, 6e-6 + 2e-7 * std::abs(want)) << "eigenvalue " << a + 1;
    }
  }
}

}  // namespace
