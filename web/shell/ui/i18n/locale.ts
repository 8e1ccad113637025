// Display-language choice and text lookup, free of Solid so that tables can test it. Every language
// falls back to English; the tables of each load when they are first needed.
import { flatten, resolveTemplate, translator } from '@solid-primitives/i18n'

export type Locale = 'en' | 'vi'
export const locales: readonly Locale[] = ['en', 'vi']

export type TextParams = Record<string, string | number | boolean>
export type Translate = (key: string, params?: TextParams, ...rest: unknown[]) => string | undefined
export type Dictionary = Record<string, string>

type NavigatorLike = { languages?: readonly string[]; language?: string }

/** First-run default: the first preferred language that is English or Vietnamese decides; Vietnamese otherwise. */
export function detectLocale(given?: NavigatorLike | null): Locale {
  const nav = given === undefined ? globalThis.navigator : given
  if (!nav) return 'vi'
  const preferred = nav.languages && nav.languages.length > 0 ? nav.languages : [nav.language ?? '']
  for (const entry of preferred) {
    if (!entry) continue
    const lower = entry.toLowerCase()
    if (lower.startsWith('vi')) return 'vi'
    if (lower.startsWith('en')) return 'en'
  }
  return 'vi'
}

/** Only an exact "vi" selects Vietnamese; anything else stored ("fr", "vi-VN", nothing) reads as English. */
export function normalizeLocale(stored: unknown): Locale {
  return stored === 'vi' ? 'vi' : 'en'
}

/** A translation laid over English key by key, so a key the translation lacks answers in English. */
export function overEnglish(english: Dictionary, translation: Record<string, string>): Dictionary {
  return { ...english, ...(flatten(translation) as Dictionary) }
}

let english: Promise<Dictionary> | undefined
let vietnamese: Promise<Dictionary> | undefined

/** Settles like `loading`; a failure forgets it (through `forget`), so the next call tries again. */
function retried(loading: Promise<Dictionary>, forget: () => void): Promise<Dictionary> {
  return loading.catch((error) => {
    forget()
    throw error
  })
}

/** A locale's dictionary, loading its tables the first time; a failed load is tried again next time. */
export function loadDictionary(locale: Locale): Promise<Dictionary> {
  english ??= retried(
    Promise.all([import('./app_texts_en'), import('./kit_texts_en')]).then(
      ([app, kit]) => flatten({ ...app.appTextsEn, ...kit.kitTextsEn }) as Dictionary,
    ),
    () => (english = undefined),
  )
  if (locale === 'en') return english
  vietnamese ??= retried(
    Promise.all([english, import('./app_texts_vi'), import('./kit_texts_vi')]).then(([base, app, kit]) =>
      overEnglish(base, { ...app.appTextsVi, ...kit.kitTextsVi }),
    ),
    () => (vietnamese = undefined),
  )
  return vietnamese
}

/** The page's lookup: a missing key answers undefined (shown as empty), never the key itself. */
export function makeTranslate(dictionary: () => Dictionary): Translate {
  return translator(dictionary, resolveTemplate) as Translate
}

const PLACEHOLDER = /\{\{([^}]*)\}\}/g

/** The kit's own filling: every placeholder is replaced, by the empty text when params lack it. */
export function fillPlaceholders(text: string, params?: TextParams): string {
  if (!params) return text
  return text.replace(PLACEHOLDER, (_, name: string) => {
    const value = params[name.trim()]
    return value === undefined ? '' : String(value)
  })
}
