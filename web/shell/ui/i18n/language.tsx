// The page's display language: kept across runs, mirrored to <html lang>, and handed to the kit.
import { createEffect, createMemo, createSignal, onMount, type JSX } from 'solid-js'
import { defineContext } from '../../define_context'
import { KitLanguageProvider } from './kit_language'
import {
  detectLocale,
  englishDictionary,
  loadDictionary,
  locales,
  makeTranslate,
  normalizeLocale,
  type Dictionary,
  type Locale,
  type Translate,
} from './locale'

export type StoredLanguage = { locale?: unknown }

/** Where the `language` value lives; the shell wires this to the persisted global store. */
export type LanguageStore = {
  read: () => Promise<StoredLanguage | undefined> | StoredLanguage | undefined
  write: (value: { locale: Locale }) => void
}

export type LanguageValue = {
  ready: () => boolean
  locale: () => Locale
  locales: readonly Locale[]
  label: (locale: Locale) => string
  t: Translate
  setLocale: (locale: Locale) => void
}

function createLanguage(props: { store: LanguageStore }): LanguageValue {
  const [stored, setStored] = createSignal<StoredLanguage>({ locale: detectLocale() })
  const [ready, setReady] = createSignal(false)
  const locale = createMemo(() => normalizeLocale(stored().locale))
  const [tables, setTables] = createSignal<Partial<Record<Locale, Dictionary>>>({ en: englishDictionary })
  // English stands in while a language's tables are still on their way.
  const dictionary = createMemo(() => tables()[locale()] ?? englishDictionary)
  const t = makeTranslate(dictionary)

  function loadTables(which: Locale): Promise<void> {
    return loadDictionary(which).then(
      (loaded) => void setTables((all) => ({ ...all, [which]: loaded })),
      (error) => console.warn(`The ${which} texts could not be loaded; English is shown`, error),
    )
  }

  // Starts at once with the likely language, and again on every switch.
  createEffect(() => void loadTables(locale()))

  onMount(async () => {
    const value = await props.store.read()
    setStored({ locale: detectLocale(), ...(value ?? {}) })
    await loadTables(locale())
    setReady(true)
  })

  createEffect(() => {
    if (!ready()) return
    // A stored "fr" or "vi-VN" is rewritten as the locale actually in use.
    if (stored().locale !== locale()) setLocale(locale())
  })

  createEffect(() => document.documentElement.setAttribute('lang', locale()))

  function setLocale(next: Locale) {
    setStored({ locale: next })
    props.store.write({ locale: next })
  }

  return {
    ready,
    locale,
    locales,
    label: (l) => t(l === 'vi' ? 'language.vi' : 'language.en') ?? '',
    t,
    setLocale,
  }
}

// The provider holds its children back until the stored language has been read (`ready`).
const LanguageContext = defineContext({ name: 'Language', init: createLanguage })

export const LanguageProvider = LanguageContext.provider
export const useLanguage = LanguageContext.use

/** Stands directly inside LanguageProvider so every kit component speaks the page's language. */
export function KitLanguageBridge(props: { children?: JSX.Element }) {
  const language = useLanguage()
  return <KitLanguageProvider value={{ locale: language.locale, t: language.t }}>{props.children}</KitLanguageProvider>
}
