// The page's display language: kept across runs, mirrored to <html lang>, and handed to the kit.
import { createEffect, createMemo, createSignal, onMount, type JSX } from 'solid-js'
import { defineContext } from '../../define_context'
import { KitLanguageProvider } from './kit_language'
import {
  detectLocale,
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
  /**
   * Loads the texts of the current language (and of every later one), the first time it is called;
   * rejects when even the English texts cannot be loaded. Until they are in, `t` answers nothing.
   */
  loadTexts: () => Promise<void>
  locale: () => Locale
  locales: readonly Locale[]
  label: (locale: Locale) => string
  t: Translate
  setLocale: (locale: Locale) => void
}

function createLanguage(props: {
  store: LanguageStore
  /**
   * Holds the children back until the texts are in as well as the stored language (the default).
   * The page's root turns it off: nothing above its sign-in gate shows a text from the tables, so a
   * login screen does without them, and the signed-in page calls `loadTexts` before it renders.
   */
  awaitTexts?: boolean
}): LanguageValue {
  const [stored, setStored] = createSignal<StoredLanguage>({ locale: detectLocale() })
  const [ready, setReady] = createSignal(false)
  const locale = createMemo(() => normalizeLocale(stored().locale))
  const [tables, setTables] = createSignal<Partial<Record<Locale, Dictionary>>>({})
  // English stands in while a language's tables are still on their way.
  const dictionary = createMemo(() => tables()[locale()] ?? tables().en ?? {})
  const t = makeTranslate(dictionary)
  const [textsWanted, setTextsWanted] = createSignal(props.awaitTexts ?? true)

  /** Another language's failure leaves English in its place; an English one is the caller's. */
  async function loadTables(which: Locale): Promise<void> {
    try {
      const loaded = await loadDictionary(which)
      setTables((all) => ({ ...all, [which]: loaded }))
    } catch (error) {
      if (which === 'en') throw error
      console.warn(`The ${which} texts could not be loaded; English is shown`, error)
      await loadTables('en')
    }
  }
  const textsFailed = (error: unknown) => console.error('[Language] The texts could not be loaded', error)

  // Once wanted: at once with the likely language, and again on every switch.
  createEffect(() => {
    if (textsWanted()) loadTables(locale()).catch(textsFailed)
  })

  function loadTexts(): Promise<void> {
    setTextsWanted(true)
    return loadTables(locale())
  }

  onMount(async () => {
    const value = await props.store.read()
    setStored({ locale: detectLocale(), ...(value ?? {}) })
    if (props.awaitTexts ?? true) await loadTables(locale()).catch(textsFailed)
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
    loadTexts,
    locale,
    locales,
    label: (l) => t(l === 'vi' ? 'language.vi' : 'language.en') ?? '',
    t,
    setLocale,
  }
}

// The provider holds its children back until the stored language has been read (`ready`), and by
// default its texts loaded.
const LanguageContext = defineContext({ name: 'Language', init: createLanguage })

export const LanguageProvider = LanguageContext.provider
export const useLanguage = LanguageContext.use

/** Stands directly inside LanguageProvider so every kit component speaks the page's language. */
export function KitLanguageBridge(props: { children?: JSX.Element }) {
  const language = useLanguage()
  return <KitLanguageProvider value={{ locale: language.locale, t: language.t }}>{props.children}</KitLanguageProvider>
}
