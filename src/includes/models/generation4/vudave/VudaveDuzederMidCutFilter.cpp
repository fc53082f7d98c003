/*
 * Turns a switch and two pot positions into the analog coefficients of a sixth-order filter.
 * controls() reduces the parameters to resistances, and onParameterValueChange() picks one of two
 * coefficient sets by the switch, fills it from those resistances and converts it to digital form.
 * The constructor runs the same path, so the filter has coefficients before the first parameter
 * change.
 */
#include "models/generation4/vudave/VudaveDuzederMidCutFilter.h"

#include "models/generation4/vudave/VudaveDuzederTapers.h"

namespace Pyravin
{

VudaveDuzederMidCutFilter::VudaveDuzederMidCutFilter(double sourceResistanceOhms, float sampleRate)
    : ParametricIIRFilter<double, 6, 3>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    onParameterValueChange();
}

VudaveDuzederMidCutFilter::Controls VudaveDuzederMidCutFilter::controls() const noexcept
{
    const bool switchOn = parameters[0] >= 0.5f;

    // Pot B: 47 kohm (1 - p) / (1 + 17 p), a reverse log law, in single precision.
    // Both pots are held to their travel: beyond it RA turns negative and RB passes through a pole.
    const float p2 = VudaveDuzederTapers::unitInterval(parameters[2]);
    // x + 1 equals (1 - p2) / (1 + 17 p2): p2 = 0.5 gives about 0.0526, so rb is about 2474 ohm;
    // p2 = 1 gives 0.
    const float x = -18.0f * p2 / (17.0f * p2 + 1.0f);
    const double rb = static_cast<double>(x + 1.0f) * 47.0 * 1000.0;
    // As rb falls from 47000 ohm to 0, the parallel part falls from about 8246 ohm to 0, so h
    // never drops below 1 ohm with the switch on or 25300 ohm with it off.
    const double h = rb * 10000.0 / (rb + 10000.0) + (switchOn ? 1.0 : 25300.0);

    // Pot A: 0.1 of the track over the first 0.4 of the travel, the rest over the remainder.
    const float p1 = VudaveDuzederTapers::unitInterval(parameters[1]);
    // Both segments meet at 0.1 when p1 = 0.4. At p1 = 0.2, ta is 0.05 and ra is 44651 ohm; the
    // added 1 ohm keeps ra above zero at the end of the travel.
    const float ta = p1 <= 0.4f ? p1 / 0.4f * 0.1f : (p1 - 0.4f) * 1.4999999f + 0.1f;
    const double ra = (1.0 - static_cast<double>(ta)) * 47.0 * 1000.0 + 1.0;
    return {switchOn, ra, rb, h};
}

void VudaveDuzederMidCutFilter::onParameterValueChange() noexcept
{
    const Controls c = controls();
    const double h = c.h;
    double* a = analogA;
    double* b = analogB;
    b[0] = 0.0;
    b[1] = 0.0;
    // The three lowest numerator terms do not depend on the switch or the pots, so both branches
    // share them; the two zeros block DC.
    b[2] = 5481990.201321039;
    if (c.switchOn)
    {
        const double ra = c.ra;
        const double rah = ra * h;
        a[0] = 247421637787.1272 + 240987.27043684458 * ra;
        a[1] =
            7296613408.856686 + 59286.492862805964 * ra + 81649.14046975179 * h + 0.07952579924415878 * rah;
        a[2] = 41776580.15618067 + 1283.7789463460044 * ra + 2281.8240602976 * h + 0.019441197867663122 * rah;
        a[3] =
            41041.20001629564 + 1.905061801113886 * ra + 10.392958835049232 * h + 0.0003934977837630293 * rah;
        a[4] = 3.4354190416369033 + 0.00021815915729585527 * ra + 9.394757224468964e-05 * h +
               1.9072846977869797e-08 * rah;
        a[5] = 3.1002698840747585e-05 + 6.30658961265275e-09 * ra + 1.2550109955723499e-11 * h +
               1.2497218690666768e-14 * rah;
        a[6] = 4.141536285388744e-12 + 4.1240821679200224e-15 * ra;
        b[3] = 0.7857565897276875 + 1.8090567664359425 * h;
        b[4] = 0.5969887329238613 + 2.5929967461013735e-07 * h;
        b[5] = 8.556889262134522e-08;
        // Has to be written, since the other branch leaves a nonzero value here that would survive
        // switching on.
        b[6] = 0.0;
    }
    else
    {
        // With the switch off, pot A has no effect and the source resistance takes its place in
        // the denominator; pot B still acts through h.
        const double rs = sourceResistance;
        const double rsh = rs * h;
        a[0] = 258507052227.22125;
        a[1] = 10047376262.63959 + 56871.55148998879 * rs + 85307.32723498314 * h;
        a[2] =
            101447381.1555225 + 1362.4654472847428 * rs + 3183.901942301076 * h + 0.01876761199169629 * rsh;
        a[3] = 130827.4982478982 + 2.2149826306043225 * rs + 28.685385694794682 * h +
               0.0004206325082425661 * rsh;
        a[4] = 15.471005667397483 + 0.0005052499227478894 * rs + 0.001385277609057503 * h +
               8.2601643090921e-08 * rsh;
        a[5] = 0.0004579950185914671 + 2.7310736974579894e-08 * rs + 8.623611058932487e-10 * h +
               5.255779405662305e-14 * rsh;
        a[6] = 2.8457916494477186e-10 + 1.73440720386856e-14 * rs;
        b[3] = 266.1142029374496 + 1.8090567664359425 * h;
        b[4] = 0.5970267635600912 + 8.781768696935864e-05 * h;
        b[5] = 2.897983669988836e-05 + 1.2550109955723499e-11 * h;
        b[6] = 4.141536285388744e-12;
    }
    updateDigitalCoefficients();
}

} // namespace Pyravin
