#pragma once
// What a stored truck earns and costs per mile, what a load must pay for it
// to break even, and the same summed over a fleet. Everything is worked out
// from the analysis of the form (computeAnalysis), so every list, table and
// export agrees with the screen to the last bit.

#include <optional>
#include <string>
#include <vector>

#include "core/compute_analysis.h"
#include "core/truck_record.h"

namespace lodewise {

// A figure, or the reason why it cannot be computed ("no loaded miles").
// Never infinite, never NaN: a value that would be is a reason instead.
class ComputedFigure {
 public:
  // Not computed (yet): a reason-less blank, for members filled in later.
  ComputedFigure() = default;
  static ComputedFigure of(float value) { return ComputedFigure(value, {}); }
  static ComputedFigure notComputable(std::string reason) { return ComputedFigure(std::nullopt, std::move(reason)); }

  bool computable() const { return value_.has_value(); }
  // Only for a computable figure.
  float value() const { return *value_; }
  // Empty for a computable figure.
  const std::string& reason() const { return reason_; }

 private:
  ComputedFigure(std::optional<float> value, std::string reason)
      : value_(value), reason_(std::move(reason)) {}
  std::optional<float> value_;
  std::string reason_;
};

struct TruckFigures {
  std::string truckNumber;
  // Why some total of the form cannot be computed ("fuel mileage is 0");
  // empty when every one can.
  std::string incomplete;

  // The totals of the form, from computeAnalysis.
  ComputedFigure totalVariableExpenses;
  ComputedFigure totalFixedExpenses;
  ComputedFigure totalExpenses;
  ComputedFigure totalRevenue;
  ComputedFigure loadedRevenue;
  ComputedFigure netPreTaxEarnings;
  ComputedFigure averageCostPerMonth;
  ComputedFigure averageCostPerMile;
  ComputedFigure annualFuelCost;  // what the form stores in the record

  ComputedFigure annualMiles;        // miles per week x 52
  ComputedFigure annualLoadedMiles;  // loaded miles per week x 52
  ComputedFigure variableCostPerMile;  // total variable expenses / annual miles (fuel included)
  ComputedFigure fixedCostPerMile;     // total fixed expenses / annual miles
  ComputedFigure fuelCostPerMile;      // annual fuel cost / annual miles
  ComputedFigure revenuePerMile;       // total revenue / annual miles
  ComputedFigure profitPerMile;        // net pre-tax earnings / annual miles
  ComputedFigure marginPercent;        // net pre-tax earnings / total revenue x 100
  // The pay per loaded mile at which the net would be 0, every other figure
  // as stored: (total expenses - (total revenue - loaded revenue)) / annual loaded miles.
  ComputedFigure breakEvenPayPerLoadedMile;
  // The same with the target net added to the expenses; not computable when
  // no target was asked for.
  ComputedFigure rateForTargetNet;
};

// The figures of one record; the record itself is not changed. A record
// whose analysis cannot be computed whole (fuel mileage 0, a figure too
// large) gives not-computable figures with the reason, never an error:
// those that need the failing one, and only those.
TruckFigures computeTruckFigures(const TruckRecord& record, std::optional<float> targetNet = std::nullopt);

// The fleet's sums. A sum that would include a truck whose figure cannot be
// computed is not computable either (naming the truck), as a spreadsheet's
// sum over an error is: a total that silently left a truck out would mislead.
struct FleetTotals {
  int trucks = 0;
  ComputedFigure totalRevenue = ComputedFigure::of(0);
  ComputedFigure totalExpenses = ComputedFigure::of(0);
  ComputedFigure netPreTaxEarnings = ComputedFigure::of(0);
  // Total expenses / total annual miles.
  ComputedFigure costPerMile = ComputedFigure::notComputable("no miles");
};

FleetTotals computeFleetTotals(const std::vector<TruckFigures>& trucks);

// The same sums built a truck at a time, in the order the trucks are added,
// for a fleet too large to hold every truck's figures at once.
class FleetTotalsSum {
 public:
  void add(const TruckFigures& truck);
  FleetTotals totals() const;

 private:
  // A sum so far, or the reason of the first truck that keeps it from being one.
  struct Sum {
    long double total = 0;
    std::optional<std::string> failure;
    void add(const TruckFigures& truck, const ComputedFigure& figure);
    ComputedFigure result() const;
  };
  int trucks_ = 0;
  Sum revenue_, expenses_, net_, miles_;
};

}  // namespace lodewise
