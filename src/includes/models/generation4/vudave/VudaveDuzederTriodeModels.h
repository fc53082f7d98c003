/*
 * Describes the preamp as chains of overlapping two-valve circuits and gives the valve laws they
 * run with. In the four-lane channels a stage that publishes its grid B passes that voltage on to
 * the next stage, whose triode A is the same valve again; triode B is there to load the node
 * before it. Plate and cathode values of such a B must therefore reappear as the next stage's A.
 * configure() in VudaveDuzederPreampData.h loads the tables, then idle voltages solved from these
 * very values, so a changed resistor, supply or valve law needs new idle states.
 */
#pragma once

#include "devices/triodes/CompositeTriodeModel.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/vudave/VudaveDuzederStageRecords.h"

/**
    The Vudave Duzeder's preamp valves and stage circuits, built once by static initialisation and shared
    read-only by every instance: the scalar triode pair of the channel 1 solver, the four-lane triode pairs
    of the channel 2 and channel 3 solvers (the same fit in every lane, so the four stages differ only by
    their component tables) and those component tables.
*/
namespace Pyravin::VudaveDuzederTriodeModels
{

/** An open branch (ohm): the solvers read anything above 100 Mohm as no conductance. */
inline constexpr double openResistor = 999000000.0;

/** Plate law of the channel 1 triodes: mu, perveance slope, knee (V), perveance, offset (V), mu2. */
inline constexpr PyravinTriodePlateCurrentModelParameters hdPlateParameters = {89.5544,    4.171717e-8, 4.2,
                                                                               1.09433e-6, 50.5,        0.16};
/** Grid law of every preamp triode: quadratic (A/V^2), linear (A/V), constant (A), knee (V). */
inline constexpr QuadraticToLinearTriodeGridCurrentModelParameters gridParameters = {0.0002152147111422227,
                                                                                     0.0, 0.0, 5.0};
/** Plate law of the channel 2 and channel 3 triodes (every lane): no Vgk^2 term. */
inline constexpr PyravinTriodePlateCurrentModelV2Parameters dualPlateParameters = {
    79.334984, 2.202666576e-7, 0.42, 1.6743249000000001e-6, 14.645};
/** Small-signal record the model pairs carry (plate resistance, three capacitances); no solver reads it. */
inline constexpr TriodeComponents components = {62500.0, 2.3e-12, 2.4e-12, 9e-13};

// The extern matters: a const object at namespace scope has internal linkage by default, and this
// declaration, seen by the .cpp through its include, is what lets other units link to the
// definition there. The object is built from hdPlateParameters, a six-value law, and goes into
// hdModel; the four-lane channels use the five-value dualPlateParameters, so retuning one set
// leaves the other's channels alone.
extern const PyravinTriodePlateCurrentModel pyravinTriodePlateCurrentModel;
// Built from gridParameters, the same set that fills the four lanes of
// quadQuadraticToLinearModels. An edit of gridParameters therefore changes grid conduction in
// channels 1, 2 and 3 together, whereas the plate laws are split between channel 1 and the other
// two. The linear and constant coefficients are 0, which leaves the quadratic one and the knee to
// shape the current.
extern const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGridCurrentModel;
/** V1, V2 and V3 of channel 1. */
extern const CompositeTriodeModel hdModel;

// Plate parameters by lane: these are parameter records, not models, in spite of the name. An
// entry is not tied to one channel, because the single plate law built from this array serves
// triode A and triode B of both. Changing entry 2, for example, would alter both valves of Ch23
// and both valves of Ch33, which the configure() functions put in lane 2.
extern const PyravinTriodePlateCurrentModelV2Parameters quadPyravinModels[4];
// Grid parameters by lane, four copies of gridParameters, with the same reach as the plate array:
// one entry covers that lane's two triodes in channel 2 and in channel 3. The array is passed to
// the constructor of the four-lane grid law, so it has to be defined before that object.
extern const QuadraticToLinearTriodeGridCurrentModelParameters quadQuadraticToLinearModels[4];
// One law object for four lanes of double, used by the four vectorised pairs through its address.
// It has a constructor, unlike the constexpr tables in this header: a static initialiser in
// another unit that uses it may run before it is built, since C++ leaves the order between units
// open.
extern const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel;
// The grid-side counterpart, passed first in each vectorised pair. Triode A and triode B have no
// separate grid laws, so a cathode follower and a common-cathode gain stage conduct at the grid by
// the same rule; what sets them apart is the resistors around them.
extern const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel;
// One record per lane for the pairs that stand for triode A. Since the solvers take their
// capacitances from the stage tables, a valve's grid-to-plate capacitance is changed through cgpa
// there, 2.4e-12 F in Ch21 for instance, and not through these records.
extern const TriodeComponents vectorizedComponentsDualModelA[4];
// The same four records for the triode B pairs. Separate arrays let one valve position be given
// other records without touching the other, but channels 2 and 3 share each array: an edit here
// reaches vectorizedTriodeModelDualCh2B and vectorizedTriodeModelDualCh3B alike.
extern const TriodeComponents vectorizedComponentsDualModelB[4];
/** Triode A and triode B of every stage of channel 2, and of channel 3. */
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh2A;
// One valve law covers two jobs here, and the stage table picks the job: in lanes 0 and 1 triode B
// has 120 kohm at the plate and 680 ohm at the cathode, a gain stage; in lanes 2 and 3 it has 1
// ohm at the plate and 120 kohm at the cathode, which makes it a follower.
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh2B;
// Triode A of channel 3 is a gain stage in every lane, with plate resistors of 120, 220, 220 and
// 120 kohm over cathode resistors of 680, 3300, 680 and 680 ohm. It is initialised with the same
// laws and records as the channel 2 pair, so the valves of the two channels stay matched unless
// separate objects are made.
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh3A;
// In lanes 0 to 2 the published node is this triode's grid, so its own plate voltage is not the
// lane's output; the valve matters there through the current it draws at the grid and through
// cgpb, which couples its plate swing back to that node. In lane 3 it is the cathode follower, and
// its cathode, node 6, is the output.
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh3B;

/**
    Channel 2: stage 0 (first gain stage into the ladder), stage 1 (second gain stage), stage 2 (third
    gain stage direct-coupled into the cathode follower). Stage 3 runs a copy of stage 2 that is never fed.
*/
inline constexpr VudaveDuzederCh2StageComponents dualStageComponentsCh21 = {.vba = 408.0,
                                                                            .rpa = 120000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 9.999999999999999e-6,
                                                                            .cca = 1e-9,
                                                                            .rca = openResistor,
                                                                            .r2 = 500000.0,
                                                                            .r23 = 1000000.0,
                                                                            .r43 = 1000000.0,
                                                                            .r45 = 1000000.0,
                                                                            .rgb = 100000.0,
                                                                            .r3 = 1000000.0,
                                                                            .r56 = 220000.0,
                                                                            .c23 = 1e-10,
                                                                            .c34 = 1e-10,
                                                                            .c45 = 1e-10,
                                                                            .c25 = 1.2e-11,
                                                                            .vbb = 408.0,
                                                                            .rpb = 120000.0,
                                                                            .rkb = 680.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 0.0,
                                                                            .r9 = 22000.0,
                                                                            .ccb = 4.700000000000001e-9,
                                                                            .rlb = 500000.0};
// Triode A is Ch21's triode B over again (120 kohm, 680 ohm, no cathode capacitor, 4.7 nF
// coupling), so their idle plates agree at 197.2 V. The ladder is collapsed: three 1 ohm links
// join nodes 2 to 5, which puts r2 and r3 side by side, 1 Mohm with 1 Mohm, or 500 kohm. That is
// the load Ch21 carries as rlb, so change them together. With rgb open, r56 drops voltage only
// when grid or capacitor current flows. The cka of 0 F equals ch2ModeBypassOff in
// VudaveDuzederSettings.h.
inline constexpr VudaveDuzederCh2StageComponents dualStageComponentsCh22 = {.vba = 408.0,
                                                                            .rpa = 120000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 0.0,
                                                                            .cca = 4.700000000000001e-9,
                                                                            .rca = openResistor,
                                                                            .r2 = 1000000.0,
                                                                            .r23 = 1.0,
                                                                            .r43 = 1.0,
                                                                            .r45 = 1.0,
                                                                            .rgb = openResistor,
                                                                            .r3 = 1000000.0,
                                                                            .r56 = 470000.0,
                                                                            .c23 = 0.0,
                                                                            .c34 = 0.0,
                                                                            .c45 = 0.0,
                                                                            .c25 = 0.0,
                                                                            .vbb = 408.0,
                                                                            .rpb = 120000.0,
                                                                            .rkb = 680.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 2.2e-6,
                                                                            .r9 = 1.0,
                                                                            .ccb = 2.2000000000000002e-8,
                                                                            .rlb = openResistor};
// Loaded into lanes 2 and 3, so an edit concerns two idle states. With cca at 0 F, plate A reaches
// grid B through five 1 ohm links (rca, r23, r43, r45, r56), and r2, r3 and rgb are open so that
// nothing pulls the grid down. Triode B follows with its cathode at 198.59 V: 198.59 / 120000 =
// 1.65 mA, which drops only 1.65 mV over the 1 ohm rpb. ckb and r9 act as its output coupling and
// 60 kohm load, like cc3 and rl3 in channel 1.
inline constexpr VudaveDuzederCh2StageComponents dualStageComponentsCh23 = {.vba = 408.0,
                                                                            .rpa = 120000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 2.2e-6,
                                                                            .cca = 0.0,
                                                                            .rca = 1.0,
                                                                            .r2 = openResistor,
                                                                            .r23 = 1.0,
                                                                            .r43 = 1.0,
                                                                            .r45 = 1.0,
                                                                            .rgb = openResistor,
                                                                            .r3 = openResistor,
                                                                            .r56 = 1.0,
                                                                            .c23 = 0.0,
                                                                            .c34 = 0.0,
                                                                            .c45 = 0.0,
                                                                            .c25 = 0.0,
                                                                            .vbb = 408.0,
                                                                            .rpb = 1.0,
                                                                            .rkb = 120000.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 2.2e-7,
                                                                            .r9 = 60000.0,
                                                                            .ccb = 2.2000000000000002e-8,
                                                                            .rlb = openResistor};

/** Channel 3: three gain stages and a last gain stage direct-coupled into the cathode follower. */
inline constexpr VudaveDuzederCh3StageComponents dualStageComponentsCh31 = {.vba = 408.0,
                                                                            .rpa = 120000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 9.999999999999999e-6,
                                                                            .cca = 1e-9,
                                                                            .rca = openResistor,
                                                                            .r2 = 470000.0,
                                                                            .r23 = 220000.0,
                                                                            .r3 = 220000.0,
                                                                            .r43 = 1.0,
                                                                            .rgb = 100000.0,
                                                                            .vbb = 408.0,
                                                                            .rpb = 220000.0,
                                                                            .rkb = 3300.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 0.0,
                                                                            .r7 = 1.0,
                                                                            .ccb = 4.700000000000001e-9,
                                                                            .rlb = 661000.0};
// Triode A repeats Ch31's triode B: 220 kohm, 3300 ohm, no cathode capacitor, 4.7 nF. The network
// behind it has to match Ch31's rlb of 661 kohm: r3, 220 kohm, in parallel with r43 plus rgb, 1470
// kohm, gives 191.4, and r23 adds 470 for 661.4 kohm. Node 3 gets 191.4 / 661.4 = 0.289 of node 2
// and grid B 1000 / 1470 of that, about 0.197, while it draws no current. Changing any of these
// four resistors alters both the drive to the next valve and the load due in Ch31.
inline constexpr VudaveDuzederCh3StageComponents dualStageComponentsCh32 = {.vba = 408.0,
                                                                            .rpa = 220000.0,
                                                                            .rka = 3300.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 0.0,
                                                                            .cca = 4.700000000000001e-9,
                                                                            .rca = openResistor,
                                                                            .r2 = openResistor,
                                                                            .r23 = 470000.0,
                                                                            .r3 = 220000.0,
                                                                            .r43 = 470000.0,
                                                                            .rgb = 1000000.0,
                                                                            .vbb = 408.0,
                                                                            .rpb = 220000.0,
                                                                            .rkb = 680.0,
                                                                            .cpb = 4.7e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 2.2e-6,
                                                                            .r7 = 1.0,
                                                                            .ccb = 4.700000000000001e-9,
                                                                            .rlb = 1000000.0};
// Triode A repeats Ch32's triode B, including the 470 pF at its plate, where the other valves of
// channel 3 have 120 pF. The divider is out of action: r23 is a link, r3 is the 1 Mohm that Ch32
// carries as rlb, and r43 merely stands in series with the grid because rgb is open. Triode B
// matches Ch34's triode A, with r7 as a link that takes ckb to ground. Its ccb ends on an open
// rlb, so no resistor sets the DC level of node 8; it depends on the charge ccb holds.
inline constexpr VudaveDuzederCh3StageComponents dualStageComponentsCh33 = {.vba = 408.0,
                                                                            .rpa = 220000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 4.7e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 2.2e-6,
                                                                            .cca = 4.700000000000001e-9,
                                                                            .rca = openResistor,
                                                                            .r2 = openResistor,
                                                                            .r23 = 1.0,
                                                                            .r3 = 1000000.0,
                                                                            .r43 = 470000.0,
                                                                            .rgb = openResistor,
                                                                            .vbb = 408.0,
                                                                            .rpb = 120000.0,
                                                                            .rkb = 680.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 2.2e-6,
                                                                            .r7 = 1.0,
                                                                            .ccb = 2.2000000000000002e-8,
                                                                            .rlb = openResistor};
// Plate A reaches grid B through three 1 ohm links (rca, r23, r43) with cca at 0 F; opening rca
// without giving cca a value would cut the stage in two. At idle triode A draws 1.1945 V / 680 ohm
// = 1.757 mA, which puts its plate at 197.2 V, and the follower's cathode settles at 198.6 V,
// leaving its grid 1.4 V negative. The valve circuits have the same values as Ch23, but the tables
// are independent: an edit here does not reach channel 2.
inline constexpr VudaveDuzederCh3StageComponents dualStageComponentsCh34 = {.vba = 408.0,
                                                                            .rpa = 120000.0,
                                                                            .rka = 680.0,
                                                                            .cpa = 1.2e-10,
                                                                            .cgpa = 2.4e-12,
                                                                            .cka = 2.2e-6,
                                                                            .cca = 0.0,
                                                                            .rca = 1.0,
                                                                            .r2 = openResistor,
                                                                            .r23 = 1.0,
                                                                            .r3 = openResistor,
                                                                            .r43 = 1.0,
                                                                            .rgb = openResistor,
                                                                            .vbb = 408.0,
                                                                            .rpb = 1.0,
                                                                            .rkb = 120000.0,
                                                                            .cpb = 1.2e-10,
                                                                            .cgpb = 2.4e-12,
                                                                            .ckb = 2.2e-7,
                                                                            .r7 = 60000.0,
                                                                            .ccb = 2.2000000000000002e-8,
                                                                            .rlb = openResistor};

/** The channel 1 circuit; rv is the volume resistor at its setting for the control at its middle. */
inline constexpr VudaveDuzederCh1Components ch1Components = {.vb1 = 408.0,
                                                             .vb2 = 408.0,
                                                             .vb3 = 408.0,
                                                             .rp1 = 120000.0,
                                                             .cp1 = 8e-11,
                                                             .cgp1 = 2.4e-12,
                                                             .cc1 = 2.2e-8,
                                                             .rk1 = 680.0,
                                                             .ck1 = 1e-5,
                                                             .r2 = 470000.0,
                                                             .r23 = 470000.0,
                                                             .c25 = 2.2e-11,
                                                             .c23 = 2.2e-10,
                                                             .r3 = 220000.0,
                                                             .r43 = 470000.0,
                                                             .c34 = 2.2e-10,
                                                             .r45 = 470000.0,
                                                             .c45 = 2.2e-10,
                                                             .r56 = 300000.0,
                                                             .rv = 22000.0,
                                                             .cgp2 = 2.4e-12,
                                                             .rp2 = 120000.0,
                                                             .cp2 = 8e-11,
                                                             .rk2 = 680.0,
                                                             .ck2 = 2.2e-6,
                                                             .rk3 = 120000.0,
                                                             .cc3 = 2.2e-7,
                                                             .rl3 = 60000.0};

} // namespace Pyravin::VudaveDuzederTriodeModels
