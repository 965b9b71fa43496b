<?xml version="1.0" encoding="UTF-8"?>
<!-- MARCXML (CNMARC or MARC 21) to the Zebra indexes: isbn, issn (hyphens and blanks
     dropped, so any printed form of a number finds the record) and title words. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:m="http://www.loc.gov/MARC21/slim" xmlns:z="http://indexdata.com/zebra-2.0">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="text()"/>
  <xsl:template match="/m:record">
    <z:record>
      <xsl:for-each select="m:datafield[@tag='010' or @tag='020']/m:subfield[@code='a']">
        <z:index name="isbn:w"><xsl:value-of select="translate(normalize-space(.), '- ', '')"/></z:index>
      </xsl:for-each>
      <xsl:for-each select="m:datafield[@tag='011' or @tag='022']/m:subfield[@code='a']">
        <z:index name="issn:w"><xsl:value-of select="translate(normalize-space(.), '- ', '')"/></z:index>
      </xsl:for-each>
      <xsl:for-each select="m:datafield[@tag='200' or @tag='245']/m:subfield[@code='a']">
        <z:index name="title:w"><xsl:value-of select="."/></z:index>
      </xsl:for-each>
    </z:record>
  </xsl:template>
</xsl:stylesheet>
