// Your keyboard: finding a model among the MIDNAM files found on this
// computer, as the plug-in lists them ({makers: [{name, files: [{id, models,
// file, extends}]}]}). A file that only extends devices of another file
// names no tones of its own, so it is not offered.

// "PSR-S910", "psr s910" -> "psrs910": what is compared, whatever the case,
// accents and spacing.
function compact(text) {
  return String(text || "").normalize("NFKD").replace(/[\u0300-\u036f]/g, "").toLowerCase().replace(/[^a-z0-9]+/g, "");
}

// The makers with the files whose maker, models or file name hold the
// query; all of them for an empty query.
export function findModels(makers, query) {
  const wanted = compact(query);
  const found = [];
  for (const maker of Array.isArray(makers) ? makers : []) {
    const files = (Array.isArray(maker.files) ? maker.files : []).filter((f) => f && typeof f.id === "string" && !f.extends
      && (!wanted || [maker.name, f.file].concat(f.models || []).some((text) => compact(text).includes(wanted))));
    if (files.length)
      found.push({ name: String(maker.name || ""), files });
  }
  return found;
}

// "PSR-S910, PSR-S710", or the file's name without .midnam when it names no model.
export function modelName(file) {
  const models = (Array.isArray(file.models) ? file.models : []).filter((m) => typeof m === "string" && m.trim());
  return models.length ? models.join(", ") : String(file.file || "").replace(/\.midnam$/i, "").replace(/_+/g, " ");
}

export function countFiles(makers) {
  return makers.reduce((n, m) => n + m.files.length, 0);
}
