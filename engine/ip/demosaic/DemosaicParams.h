// Parameter blocks of demosaic methods 2, 10 and 12: one block per method, kept between frames
// and rewritten by the method's setter before every run.
#pragma once
#include <cstdint>

struct DemosaicParams {
  double PH_CI_K1;
  double PH_CI_K2;
  int32_t PH_CI_R;
  int32_t PH_CI_NR;
  int32_t PH_CI_MS;
  int32_t PH_CI_FE;
  int32_t PH_CI_SR;
};

void SetDemosaicParams2(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr);
void SetDemosaicParams10(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr);
void SetDemosaicParams12(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr);

const DemosaicParams& DemosaicParams2();
const DemosaicParams& DemosaicParams10();
const DemosaicParams& DemosaicParams12();
