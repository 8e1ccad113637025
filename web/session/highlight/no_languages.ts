// The language table inside a highlighting worker: the page resolves every grammar and hands it to
// the worker, so the worker needs none of its own.
export const bundledLanguagesInfo = []
export const bundledLanguages = {}
export const bundledLanguagesAlias = {}
export const bundledLanguagesBase = {}
